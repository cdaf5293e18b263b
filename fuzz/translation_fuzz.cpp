// A translation file through its parser, which refuses nothing: any bytes give a dictionary.

#include "foundation/localization/translation_file.h"
#include "fuzz/fuzz_target.h"

namespace BrasskeepFuzz {

void FuzzTranslationFile(Input input) {
    BrasskeepServer::TranslationFile::Parse(input);
}

}  // namespace BrasskeepFuzz
