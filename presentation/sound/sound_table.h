#pragma once
// The sound table: our XML file of sound ids, root <sound>, one child per id named after it, with
// the clip's resource path and its length in seconds (there is no audio file to measure):
//     <sound><step_stone_01 path="Sounds/Steps/step_stone_01" length="0.35"/></sound>
// Read once into a map. A table that is not plainly that (a DTD, an entity reference, a duplicate
// id, a missing path or length, a name that cannot be an id) is refused as a whole, naming the line.

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace BrasskeepClient {

class SoundTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SoundEntry {
    std::string path;
    float length = 0.0f;
};

class SoundTable {
  public:
    // Throws SoundTableError.
    static SoundTable Parse(std::string_view text);

    // Nullptr for an id the table lacks.
    const SoundEntry* Find(std::string_view id) const;
    const std::map<std::string, SoundEntry, std::less<>>& entries() const { return entries_; }

  private:
    std::map<std::string, SoundEntry, std::less<>> entries_;
};

}  // namespace BrasskeepClient
