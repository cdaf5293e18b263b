#pragma once
// ListenerList: listeners that do not belong to the list, called in subscription order. A call may
// add or remove listeners and may notify again (nested): a listener removed meanwhile is not called
// any more, one added meanwhile is called from the next notification on. The list never owns a
// listener; each one removes itself before it dies.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace BrasskeepServer {

template <class Listener>
class ListenerList {
  public:
    // Appends unless null or already listed.
    void Add(Listener* listener) {
        if (listener != nullptr && std::ranges::find(_listeners, listener) == _listeners.end()) {
            _listeners.push_back(listener);
        }
    }

    // No effect when absent.
    void Remove(const Listener* listener) {
        const auto it = std::ranges::find(_listeners, listener);
        if (listener == nullptr || it == _listeners.end()) {
            return;
        }
        if (notifying_ > 0) {
            *it = nullptr;  // compacted when the outermost notification ends
            holes_ = true;
        } else {
            _listeners.erase(it);
        }
    }

    bool Contains(const Listener* listener) const {
        return listener != nullptr && std::ranges::find(_listeners, listener) != _listeners.end();
    }

    // Calls call(listener) for each listener in order; an exception ends the walk and propagates.
    template <class Call>
    void ForEach(Call&& call) {
        Notifying guard(*this);
        const std::size_t count = _listeners.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (Listener* listener = _listeners[k]) {
                call(*listener);
            }
        }
    }

    std::vector<Listener*> ToVector() const {
        std::vector<Listener*> listeners;
        std::ranges::copy_if(_listeners, std::back_inserter(listeners),
                             [](const Listener* l) { return l != nullptr; });
        return listeners;
    }

  private:
    struct Notifying {
        explicit Notifying(ListenerList& l) : list(l) { ++list.notifying_; }
        ~Notifying() {
            if (--list.notifying_ == 0 && list.holes_) {
                std::erase(list._listeners, nullptr);
                list.holes_ = false;
            }
        }
        Notifying(const Notifying&) = delete;
        Notifying& operator=(const Notifying&) = delete;
        ListenerList& list;
    };

    std::vector<Listener*> _listeners;
    int notifying_ = 0;
    bool holes_ = false;  // a listener was removed during a notification: nulls to compact
};

}  // namespace BrasskeepServer
