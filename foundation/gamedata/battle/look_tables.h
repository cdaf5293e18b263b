#pragma once
// Tables of looks: weapon colours and the characters' portraits. Nothing in this tree reads the
// characters; they are loaded with the rest.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"
#include "platform/math/geometry.h"

namespace BrasskeepServer::GameData {

class ColorData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t red = 0;  // 0 to 255
    std::int32_t green = 0;
    std::int32_t blue = 0;
    bool colorDodge = false;
    std::string name;
    std::int32_t cubemapIntensity = 0;  // ten-thousandths

    // (red, green, blue) / 255, alpha 1.
    Platform::Color GetColor() const;
    float GetCubemapIntensity() const { return static_cast<float>(cubemapIntensity) / 10000.0f; }
};

class ColorsDB final : public AbstractDB<ColorsDB, ColorData> {
  public:
    static constexpr std::string_view FILE_NAME = "ColorsDB";
};

class CharacterData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string name;
    std::string description;
    std::string portrait;
    std::int32_t defaultUnitPrefabId = 0;
};

class CharactersDB final : public AbstractDB<CharactersDB, CharacterData> {
  public:
    static constexpr std::string_view FILE_NAME = "CharactersDB";
};

}  // namespace BrasskeepServer::GameData
