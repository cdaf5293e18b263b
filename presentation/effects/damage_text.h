#pragma once
// The floating texts of a unit: damage, misses, healing, defence and action points. A unit's texts
// never show all at once: they are queued and released one per pause, damage first, and while an
// attack is animated the texts its attacker caused are held and released hit by hit. A text is a
// rich-text string coloured from the colour templates, shown by a pooled text template whose own
// motion lifts and fades it.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/math/geometry.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace Platform {
class EngineRandom;
}

namespace BrasskeepClient {

class SpawnText {
  public:
    enum class IconType : int {
        None = 0,
        Damage = 1,
        Heal = 2,
        Flame = 3,
        Effort = 4,
        Defence = 5,
        Cards = 6,
        ActionPoint = 7,
        Rage = 8,
        Miss = 9,
    };
    // The value of a miss that missed entirely: it reads "MISS".
    static constexpr int FULL_MISS = -2147483647 - 1;

    SpawnText(IconType type, int value, int causingUnitId = -1)
        : icon(type), val(value), unitId(causingUnitId) {}
    // A plain text (kind None).
    explicit SpawnText(std::string text) : icon(IconType::None), val(std::move(text)) {}

    IconType icon = IconType::None;
    std::variant<std::monostate, int, std::string> val;
    // The unit whose action caused the text, -1 for none.
    int unitId = -1;
    // Held until released for unitId.
    bool manualSpawn = false;

    struct ColorTemplate;
    std::string GetText(const ColorTemplate& colorTemplate) const;
    bool NeedPositiveSign() const;
    bool IsNegativeEffect() const;
    bool IsDamageText() const;

  private:
    int Int() const { return std::holds_alternative<int>(val) ? std::get<int>(val) : 0; }
};

struct SpawnText::ColorTemplate {
    IconType type = IconType::None;
    Platform::Color iconColor = Platform::Color::white();
    Platform::Color textColor = Platform::Color::white();
    Platform::Color negativeTextColor = Platform::Color::white();
};

struct HUDTextColorSettings {
    std::vector<SpawnText::ColorTemplate> templates;

    // The first template of the kind, else the all-white default.
    const SpawnText::ColorTemplate& GetColorTemplateForIcon(SpawnText::IconType type) const;
};

struct UnitDamageTextSettings {
    float spawnPause = 0.2f;
    Platform::Vector3 spawnOffset;
    // Half-ranges of a random offset per axis.
    Platform::Vector3 randomOffset;
    // The text template's packaged path: an object with a TextMesh among its children.
    std::string spawnTextPrefab;
    HUDTextColorSettings textColorSettings;

    Platform::Vector3 GetRandomOffset(Platform::EngineRandom& random) const;
    Platform::Vector3 GetSpawnOffset(Platform::EngineRandom& random) const {
        return spawnOffset + GetRandomOffset(random);
    }
    const SpawnText::ColorTemplate& GetColorTemplate(SpawnText::IconType type) const {
        return textColorSettings.GetColorTemplateForIcon(type);
    }
};

class DamageTextSpawner final : public Platform::Component {
  public:
    class IListener {
      public:
        virtual ~IListener() = default;
        // After each text leaves the queue, shown or dropped.
        virtual void OnSpawnText() = 0;

      protected:
        IListener() = default;
        IListener(const IListener&) = default;
        IListener& operator=(const IListener&) = default;
    };

    UnitDamageTextSettings settings;

    void Awake() override { SetEnabled(false); }
    void Update() override;

    // The listener only looks; it must outlive the spawner or be reset.
    void SetListener(IListener* listener) { _listener = listener; }
    void Add(const SpawnText& text);
    // Holds (true) or releases (false) the queued texts that unit caused; later texts are not held.
    void SetManualSpawn(bool val, int unitId);
    bool IsManualSpawn() const { return _manualSpawn; }
    // Shows at once the first held text that unit caused.
    void ManualSpawn(int unitId);
    void Clear();
    int GetQueueCount() const { return static_cast<int>(_textSpawnQueue.size()); }
    int GetDamageMessagesCount() const;
    // Shows a plain text at once, bypassing the queue.
    void SpawnNormalText(const std::string& text);
    // Invisible, texts that come due are dropped.
    void SetVisible(bool visible) { _visible = visible; }
    const std::vector<SpawnText>& Queue() const { return _textSpawnQueue; }

  private:
    void Spawn(int index);
    void ForceSpawn(const std::string& text);

    std::vector<SpawnText> _textSpawnQueue;
    float _timer = 0.0f;
    bool _manualSpawn = false;
    bool _visible = true;
    IListener* _listener = nullptr;
};

// The motion of a shown text: rises speed units a second and fades out over lifeTime of scaled
// time, then goes back to the pool. Starts over each time it is handed out.
class RisingText final : public Platform::Component {
  public:
    float speed = 1.0f;
    float lifeTime = 1.0f;

    void OnEnable() override;
    void Update() override;

  private:
    float _elapsed = 0.0f;
};

void ReadJsonValue(const nlohmann::json& j, SpawnText::ColorTemplate& out);
void ReadJsonValue(const nlohmann::json& j, UnitDamageTextSettings& out);

}  // namespace BrasskeepClient
