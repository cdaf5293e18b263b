/*
 * Queues a unit's floating texts, turns each into a coloured rich-text string and shows it on a
 * pooled object that rises and fades. Add wakes the spawner; its Update releases one text per
 * pause through Spawn, which formats it, passes it to ForceSpawn, drops it from the queue and
 * tells the listener. Texts marked manualSpawn are passed over by Update and leave through
 * ManualSpawn instead. RisingText moves the shown object and gives it back when its time is up.
 */
#include "presentation/effects/damage_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/component_types.h"
#include "platform/scene/template_store.h"
#include "presentation/effects/record_fields.h"
#include "presentation/effects/spawn_object_manager.h"

namespace BrasskeepClient {

using IconType = SpawnText::IconType;
using Platform::GameObject;

namespace {

// Builds a "#RRGGBBAA" code, eight digits after the hash. A channel of 0.5 becomes 127.5, rounds
// to 128 and prints as 80.
std::string ColorCode(const Platform::Color& c) {
    auto channel = [](float v) {
        return static_cast<unsigned>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    };
    // Exactly one hash, eight digits and the terminator. The clamp above keeps each channel to two
    // digits, so the code is not cut short.
    char code[10];
    std::snprintf(code, sizeof code, "#%02X%02X%02X%02X", channel(c.r), channel(c.g), channel(c.b),
                  channel(c.a));
    return code;
}

bool IsDamageKind(IconType icon) {
    return icon == IconType::Damage || icon == IconType::Flame || icon == IconType::Miss;
}

}  // namespace

// Joins two coloured spans, the kind's mark and the value. Damage of 12 with white colours gives
// "<#FFFFFFFF>-</color><#FFFFFFFF>12</color>". A text without a value gives an empty string.
std::string SpawnText::GetText(const ColorTemplate& colorTemplate) const {
    if (std::holds_alternative<std::monostate>(val)) {
        return {};
    }
    const char* mark = icon == IconType::Damage || icon == IconType::Miss ? "-"
                       : icon == IconType::Flame                          ? "F"
                                                                          : "";
    // The type test must come first, because std::get throws when val holds a string.
    const bool negative = std::holds_alternative<int>(val) && std::get<int>(val) < 0;
    const std::string head = "<" + ColorCode(colorTemplate.iconColor) + ">" + mark + "</color><" +
                             ColorCode(negative ? colorTemplate.negativeTextColor : colorTemplate.textColor) +
                             ">";
    const std::string value =
        std::holds_alternative<std::string>(val) ? std::get<std::string>(val) : std::to_string(Int());
    // Damage kinds already carry their mark in the first span, so they take no plus sign.
    // FULL_MISS is swapped for the word here, before its huge negative number could be shown.
    if (IsDamageKind(icon)) {
        return head + (std::holds_alternative<int>(val) && Int() == FULL_MISS ? std::string("MISS") : value) +
               "</color>";
    }
    return head + (NeedPositiveSign() ? "+" : "") + value + "</color>";
}

// Only gains of these four kinds get a plus, so Effort 2 reads "+2" while Heal 2 reads "2". A
// string value counts as 0 and gets none.
bool SpawnText::NeedPositiveSign() const {
    switch (icon) {
        case IconType::Effort:
        case IconType::Defence:
        case IconType::Cards:
        case IconType::ActionPoint:
            return Int() > 0;
        default:
            return false;
    }
}

bool SpawnText::IsNegativeEffect() const {
    switch (icon) {
        case IconType::Damage:
        case IconType::Miss:
            return true;
        case IconType::Defence:
        case IconType::Cards:
        case IconType::ActionPoint:
            return Int() < 0;
        // Effort is judged the other way round from the kinds above: a rise is the negative
        // effect.
        case IconType::Effort:
            return Int() > 0;
        default:
            return false;
    }
}

bool SpawnText::IsDamageText() const {
    return icon == IconType::Damage || icon == IconType::Miss;
}

const SpawnText::ColorTemplate& HUDTextColorSettings::GetColorTemplateForIcon(IconType type) const {
    // Static, so the returned reference stays valid after the call. A reference to a found
    // template lasts only until templates is changed.
    static const SpawnText::ColorTemplate nullObject;
    const auto found = std::ranges::find_if(templates, [type](const auto& t) { return t.type == type; });
    return found != templates.end() ? *found : nullObject;
}

Platform::Vector3 UnitDamageTextSettings::GetRandomOffset(Platform::EngineRandom& random) const {
    return {random.Range(-randomOffset.x, randomOffset.x), random.Range(-randomOffset.y, randomOffset.y),
            random.Range(-randomOffset.z, randomOffset.z)};
}

void DamageTextSpawner::Add(const SpawnText& text) {
    if (SpawnObjectManager::IsExists() && !settings.spawnTextPrefab.empty()) {
        SpawnObjectManager::Instance()->CreateObjectsPool(
            engine().templates().TryLoad(settings.spawnTextPrefab), SpawnObjectManager::DEFAULT_POOL_SIZE);
    }
    _textSpawnQueue.push_back(text);
    SetEnabled(true);
    // A text that enters an empty queue starts with the pause already served, so it is due on the
    // next Update with a positive time step. Later texts wait their turn.
    if (_textSpawnQueue.size() == 1) {
        _timer = settings.spawnPause;
    }
}

void DamageTextSpawner::Update() {
    if (_textSpawnQueue.empty()) {
        SetEnabled(false);
        return;
    }
    _timer += engine().time().deltaTime();
    if (!(_timer > settings.spawnPause)) {
        return;
    }
    // The pause restarts even when no text can be released below, so the queue is looked at again
    // one full pause later.
    _timer = 0.0f;
    auto free = [](const SpawnText& t) { return !t.manualSpawn; };
    auto pick = std::ranges::find_if(_textSpawnQueue, free);
    // Damage goes first, and held damage texts count here too. With a free heal and a held damage
    // text queued, the second search finds nothing and the heal waits until the damage text has
    // been released or shown.
    if (pick != _textSpawnQueue.end() && !pick->IsDamageText() &&
        std::ranges::any_of(_textSpawnQueue, [](const SpawnText& t) { return t.IsDamageText(); })) {
        pick = std::ranges::find_if(_textSpawnQueue,
                                    [](const SpawnText& t) { return t.IsDamageText() && !t.manualSpawn; });
    }
    if (pick != _textSpawnQueue.end()) {
        Spawn(static_cast<int>(pick - _textSpawnQueue.begin()));
    }
}

void DamageTextSpawner::Spawn(int index) {
    if (index < 0 || index >= GetQueueCount()) {
        return;
    }
    // A copy, because the erase below destroys the queued element.
    const SpawnText text = _textSpawnQueue[static_cast<std::size_t>(index)];
    ForceSpawn(text.GetText(settings.GetColorTemplate(text.icon)));
    _textSpawnQueue.erase(_textSpawnQueue.begin() + index);
    // Told after the erase, so a listener that asks for the queue count sees the text already
    // gone.
    if (_listener != nullptr) {
        _listener->OnSpawnText();
    }
}

void DamageTextSpawner::ForceSpawn(const std::string& text) {
    if (!_visible || !SpawnObjectManager::IsExists()) {
        return;
    }
    const GameObject* prefab =
        settings.spawnTextPrefab.empty() ? nullptr : engine().templates().TryLoad(settings.spawnTextPrefab);
    GameObject* shown = SpawnObjectManager::Instance()->Spawn(
        prefab, transform().position() + settings.GetSpawnOffset(engine().random()),
        Platform::Quaternion::identity());
    if (shown == nullptr) {
        return;
    }
    // A pooled object may still hold the text of its last use, so it is overwritten each time.
    if (auto* mesh = shown->GetComponentInChildren<Platform::TextMesh>(true)) {
        mesh->text = text;
    }
}

// The flag is shared by the whole spawner, while the hold itself is set text by text and only for
// the given unit.
void DamageTextSpawner::SetManualSpawn(bool val, int unitId) {
    _manualSpawn = val;
    for (SpawnText& text : _textSpawnQueue) {
        if (text.unitId == unitId) {
            text.manualSpawn = val;
        }
    }
}

// Skips both the pause and the damage-first choice, and leaves _timer as it was. Does nothing when
// the unit has no held text.
void DamageTextSpawner::ManualSpawn(int unitId) {
    const auto held = std::ranges::find_if(
        _textSpawnQueue, [unitId](const SpawnText& t) { return t.manualSpawn && t.unitId == unitId; });
    if (held != _textSpawnQueue.end()) {
        Spawn(static_cast<int>(held - _textSpawnQueue.begin()));
    }
}

// The listener is not told about the dropped texts. The next Update finds the queue empty and
// disables the spawner.
void DamageTextSpawner::Clear() {
    _manualSpawn = false;
    _textSpawnQueue.clear();
}

// Counts negative effects of several kinds, held texts included: a queued Defence of -1 counts
// just as a damage text does.
int DamageTextSpawner::GetDamageMessagesCount() const {
    return static_cast<int>(
        std::ranges::count_if(_textSpawnQueue, [](const SpawnText& t) { return t.IsNegativeEffect(); }));
}

// Formatted with the template for None, so it has no mark or sign. The listener is not called,
// since no queued text was used up.
void DamageTextSpawner::SpawnNormalText(const std::string& text) {
    if (_visible && !text.empty()) {
        ForceSpawn(SpawnText(text).GetText(settings.GetColorTemplate(IconType::None)));
    }
}

// Pooled objects are reused, so the age and the alpha that the last fade left behind are reset
// here.
void RisingText::OnEnable() {
    _elapsed = 0.0f;
    if (auto* mesh = gameObject().GetComponentInChildren<Platform::TextMesh>(true)) {
        mesh->color.a = 1.0f;
    }
}

void RisingText::Update() {
    const float dt = engine().time().deltaTime();
    _elapsed += dt;
    transform().SetPosition(transform().position() + Platform::Vector3(0.0f, speed * dt, 0.0f));
    if (auto* mesh = gameObject().GetComponentInChildren<Platform::TextMesh>(true)) {
        // Fades in a straight line: with a lifeTime of 2, an age of 0.5 gives an alpha of 0.75. A
        // lifeTime of 0 avoids the division and ends the text on its first Update.
        mesh->color.a = lifeTime > 0.0f ? std::max(0.0f, 1.0f - _elapsed / lifeTime) : 0.0f;
    }
    if (_elapsed >= lifeTime) {
        if (SpawnObjectManager::IsExists()) {
            SpawnObjectManager::Instance()->DestroyObject(&gameObject());
        } else {
            engine().Destroy(gameObject());
        }
    }
}

void ReadJsonValue(const nlohmann::json& j, SpawnText::ColorTemplate& out) {
    ReadMember(j, "type", out.type);
    ReadMember(j, "iconColor", out.iconColor);
    ReadMember(j, "textColor", out.textColor);
    ReadMember(j, "negativeTextColor", out.negativeTextColor);
}

void ReadJsonValue(const nlohmann::json& j, UnitDamageTextSettings& out) {
    ReadMember(j, "spawnPause", out.spawnPause);
    ReadMember(j, "spawnOffset", out.spawnOffset);
    ReadMember(j, "randomOffset", out.randomOffset);
    ReadMember(j, "spawnTextPrefab", out.spawnTextPrefab);
    // The key sits at the top level of the record, but the list lands in the nested
    // textColorSettings.
    ReadMember(j, "colorTemplates", out.textColorSettings.templates);
}

}  // namespace BrasskeepClient
