#pragma once
// CardsTexturesManager: the card art that card widgets show, by art name, kept across scenes.
//
// Every request counts as one hold on the art until the widget releases it (KillCardTexture), and
// bumps a request counter that becomes the entry's age. A new name is read from the packaged
// resources (ResourcePath, ".png") on the next frame; its requesters are all answered then, each
// once, with the texture or, when it could not be read, with none (the entry is then in Error and
// is read again on its next request). Requests for art already loaded are answered at once.
//
// The cache holds at most GameParameters::cardsTexturesPoolSize entries: when a new name or a
// release finds it full, the entries asked for longest ago go first. An entry that a widget still
// holds, or one still loading (its requesters wait for it), is never dropped, so when every entry
// is held the cache grows past its bound until art is released; the eviction stops as soon as no
// entry can go.
//
// A callback may outlive its requester: a widget that can be destroyed while its art loads
// captures an ObjectRef to itself and checks it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/client/singleton.h"

namespace Platform {
class Texture;
}

namespace BrasskeepClient {

class CardsTexturesManager final : public SingletonCrossScene<CardsTexturesManager> {
  public:
    using TextureCallback = std::function<void(const std::shared_ptr<Platform::Texture>&)>;
    // The texture at a resource path, or nullptr when it cannot be read.
    using TextureLoader = std::function<std::shared_ptr<Platform::Texture>(const std::string& resourcePath)>;

    struct TexCounterItem {
        enum class State { Loading = 0, Loaded = 1, Error = 2 };

        std::shared_ptr<Platform::Texture> tex;  // shared with the materials that draw it
        std::uint32_t age = 0;
        State state = State::Loading;
        int holders = 0;
        std::vector<TextureCallback> waiting;
    };

    CardsTexturesManager();

    // "cards/" and the name in lower case, blanks made underscores.
    static std::string ResourcePath(std::string_view name);
    // Reads "<path>.png" from the packaged resources.
    static std::shared_ptr<Platform::Texture> LoadPackagedTexture(const std::string& resourcePath);

    // Holds the art `name` and calls `callback` (when given) once with its texture.
    void GetCardTexture(const std::string& name, TextureCallback callback);
    // Releases one hold on `name` and makes room when the cache is full.
    void KillCardTexture(const std::string& name);
    // Forgets every entry; requesters still waiting are answered with no texture.
    void KillAll();
    void DebugPrintTextures() {}

    // Replaces the reader of art (tests read from memory).
    void SetLoader(TextureLoader loader) { _loader = std::move(loader); }

    std::size_t size() const { return _texCounter.size(); }
    const TexCounterItem* Find(const std::string& name) const;

    // Reads the art that requesters wait for and answers them.
    void Update() override;

  private:
    // Drops the oldest entries that may go while the cache holds at least `limit` of them.
    void Evict(std::size_t limit);

    std::unordered_map<std::string, TexCounterItem> _texCounter;
    std::uint32_t _texturesAge = 0;
    TextureLoader _loader;
};

}  // namespace BrasskeepClient
