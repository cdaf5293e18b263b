/*
 * Hands out card textures by name from a map of counted entries. A request stamps the entry's age,
 * raises its hold count and either answers at once or queues the callback. Update does the reading
 * and drains those queues, while KillCardTexture lowers the count and lets Evict trim the map.
 * Callbacks may call back into the manager, so Update and KillAll take what they need out of the
 * map before running them.
 */
#include "ui/screens/cards_textures_manager.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <span>

#include "foundation/core/log.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "platform/core/engine.h"
#include "platform/render/image.h"
#include "platform/render/material.h"
#include "platform/render/png.h"
#include "platform/resources/packaged_files.h"

namespace BrasskeepClient {

using BrasskeepServer::Log;
using State = CardsTexturesManager::TexCounterItem::State;

CardsTexturesManager::CardsTexturesManager() : _loader(&CardsTexturesManager::LoadPackagedTexture) {}

std::string CardsTexturesManager::ResourcePath(std::string_view name) {
    std::string path = "cards/";
    for (const char c : name) {
        // The cast matters because std::tolower is undefined for negative char values. "Fire Ball"
        // becomes "cards/fire_ball".
        path += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return path;
}

std::shared_ptr<Platform::Texture> CardsTexturesManager::LoadPackagedTexture(
    const std::string& resourcePath) {
    try {
        const std::optional<std::string> bytes =
            Platform::PackagedFiles::Read(Platform::Engine::Current().packagedDir(), resourcePath + ".png");
        if (!bytes) {
            Log::Error("Card art not found: " + resourcePath);
            return nullptr;
        }
        const Platform::Image image = Platform::DecodePng(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
        auto texture = std::make_shared<Platform::Texture>(image.width(), image.height());
        texture->name = resourcePath;
        return texture;
    } catch (const std::exception& e) {
        // A damaged picture or a name that is no plain path.
        Log::Error("Card art " + resourcePath + " unreadable: " + e.what());
        return nullptr;
    }
}

const CardsTexturesManager::TexCounterItem* CardsTexturesManager::Find(const std::string& name) const {
    const auto it = _texCounter.find(name);
    // The pointer survives later insertions, since an unordered_map does not move its elements,
    // but not the removal of this entry.
    return it == _texCounter.end() ? nullptr : &it->second;
}

void CardsTexturesManager::GetCardTexture(const std::string& name, TextureCallback callback) {
    ++_texturesAge;
    auto it = _texCounter.find(name);
    if (it == _texCounter.end()) {
        // Room is made before the insertion: with a pool size of 3 and 3 entries, one unheld entry
        // goes and the new one brings the count back to 3. A size below 1 counts as 1, as a
        // negative one would turn into a huge unsigned limit and stop eviction.
        Evict(static_cast<std::size_t>(
            std::max(BrasskeepServer::GameData::GameParameters::cardsTexturesPoolSize, 1)));
        it = _texCounter.emplace(name, TexCounterItem{}).first;
    }
    TexCounterItem& item = it->second;
    item.age = _texturesAge;
    // The hold is counted even without a callback or when the load later fails, so each request
    // needs its own release.
    ++item.holders;
    if (item.state == State::Loaded) {
        if (callback) {
            callback(item.tex);
        }
        return;
    }
    if (item.state == State::Error) {
        Log::Warning("Clear error state for " + ResourcePath(name));
        // Setting the state back is enough to retry, because Update picks its work by state alone.
        item.state = State::Loading;
    }
    if (callback) {
        item.waiting.push_back(std::move(callback));
    }
}

void CardsTexturesManager::KillCardTexture(const std::string& name) {
    const auto it = _texCounter.find(name);
    if (it == _texCounter.end()) {
        return;
    }
    // Surplus releases stop at zero; a negative count would fail the holders == 0 test in Evict
    // and keep the entry for good.
    it->second.holders = std::max(it->second.holders - 1, 0);
    Evict(static_cast<std::size_t>(
        std::max(BrasskeepServer::GameData::GameParameters::cardsTexturesPoolSize, 1)));
}

void CardsTexturesManager::Evict(std::size_t limit) {
    while (_texCounter.size() >= limit) {
        auto oldest = _texCounter.end();
        for (auto it = _texCounter.begin(); it != _texCounter.end(); ++it) {
            const TexCounterItem& item = it->second;
            // The age test spares the entry of the latest request. GetCardTexture raises the
            // counter before evicting, so there the existing entries all pass it; on a release,
            // art that was asked for last stays even when nobody holds it.
            if (item.holders == 0 && item.state != State::Loading && item.age < _texturesAge &&
                (oldest == _texCounter.end() || item.age < oldest->second.age)) {
                oldest = it;
            }
        }
        if (oldest == _texCounter.end()) {
            return;
        }
        _texCounter.erase(oldest);
    }
}

void CardsTexturesManager::KillAll() {
    // Callbacks are moved out and the map cleared before any of them runs, so one that requests
    // art again makes a fresh entry instead of changing the map during the loop.
    std::vector<TextureCallback> waiting;
    for (auto& [name, item] : _texCounter) {
        std::move(item.waiting.begin(), item.waiting.end(), std::back_inserter(waiting));
    }
    _texCounter.clear();
    for (const TextureCallback& callback : waiting) {
        callback(nullptr);
    }
}

void CardsTexturesManager::Update() {
    // Names are copied first because callbacks may add or erase entries, which could invalidate a
    // running iteration. Entries they add wait for the next Update.
    std::vector<std::string> loading;
    for (const auto& [name, item] : _texCounter) {
        if (item.state == State::Loading) {
            loading.push_back(name);
        }
    }
    for (const std::string& name : loading) {
        std::shared_ptr<Platform::Texture> texture = _loader(ResourcePath(name));
        // An earlier callback may have cleared the cache.
        const auto it = _texCounter.find(name);
        if (it == _texCounter.end() || it->second.state != State::Loading) {
            continue;
        }
        TexCounterItem& item = it->second;
        item.state = texture ? State::Loaded : State::Error;
        item.tex = std::move(texture);
        // Queue and texture are taken out of the entry before the calls, since a callback may
        // erase it and leave `item` dangling. The emptied queue also ensures that no callback is
        // answered twice.
        const std::vector<TextureCallback> waiting = std::exchange(item.waiting, {});
        const std::shared_ptr<Platform::Texture> answer = item.tex;
        for (const TextureCallback& callback : waiting) {
            callback(answer);
        }
    }
}

}  // namespace BrasskeepClient
