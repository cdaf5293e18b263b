// The XML reader on any text: a document it accepts writes out as text it accepts again, the same.

#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/xml/xml_document.h"

namespace BrasskeepFuzz {

void FuzzXmlDocument(Input input) {
    AcceptOnly<Platform::XmlError>([&] {
        const Platform::XmlDocument document = Platform::XmlDocument::Parse(
            std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
        if (!document.root()) {
            throw FuzzFinding("An accepted document has no element");
        }
        const std::string text = document.ToString();
        if (Platform::XmlDocument::Parse(text).ToString() != text) {
            throw FuzzFinding("A written document did not read back the same");
        }
    });
}

}  // namespace BrasskeepFuzz
