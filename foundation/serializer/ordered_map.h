/*
 * Keeps entries in a vector of optional slots, with a stack of freed slot numbers that insertions
 * use up before the vector grows. Enumeration runs over the slots in order and skips the empty
 * ones. Lookups by key go through one search that scans the slots or asks the hash index,
 * depending on whether the index is filled. Slots, free stack and index have to change together;
 * since they refer to each other by number and not by pointer, a copied map stays valid.
 */
#pragma once
// A dictionary that enumerates like the peer's hash dictionary: entries in insertion order, and a
// removed entry's slot is reused by the next insertion (most recently freed first). Dictionaries
// reach the wire in enumeration order, so both peers must agree on it; a hash or sorted map would
// not. Lookups scan while the map is small and use a hash index once it grows.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace BrasskeepServer {

// Insert a, b, c, then erase a and b: the free stack is 0, 1. Inserting d takes slot 1 and e takes
// slot 0, so the map enumerates e, d, c.
template <typename K, typename V>
class OrderedMap {
  public:
    using value_type = std::pair<K, V>;
    using Slot_ = std::optional<value_type>;

    // Holds a slot number and not an address, so it survives growth of the vector. The key is
    // reachable as non-const through the mutable form but must not be changed: the index keeps its
    // own copy.
    template <bool Const>
    class Iter {
      public:
        using Slots = std::conditional_t<Const, const std::vector<Slot_>, std::vector<Slot_>>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::conditional_t<Const, const std::pair<K, V>, std::pair<K, V>>;
        using difference_type = std::ptrdiff_t;
        using pointer = value_type*;
        using reference = value_type&;

        Iter() = default;
        // Skipping at once makes begin() land on the first filled slot, or on end() when there is
        // none.
        Iter(Slots* slots, std::size_t index) : slots_(slots), index_(index) { Skip(); }
        reference operator*() const { return *(*slots_)[index_]; }
        pointer operator->() const { return &*(*slots_)[index_]; }
        Iter& operator++() {
            ++index_;
            Skip();
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        // Compares positions only; both iterators must come from the same map.
        bool operator==(const Iter& other) const { return index_ == other.index_; }

      private:
        void Skip() {
            while (index_ < slots_->size() && !(*slots_)[index_]) {
                ++index_;
            }
        }
        Slots* slots_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items) {
        // Goes through Add, so a repeated key in the list throws.
        for (const auto& item : items) {
            Add(item.first, item.second);
        }
    }

    // Each freed slot is on the stack exactly once, so the difference is the number of live
    // entries.
    std::size_t size() const { return slots_.size() - free_.size(); }
    bool empty() const { return size() == 0; }
    void reserve(std::size_t n) { slots_.reserve(n); }
    // Forgetting the freed slots too makes the next insertions start again at slot 0.
    void clear() {
        slots_.clear();
        free_.clear();
        index_.clear();
    }

    iterator begin() { return iterator(&slots_, 0); }
    iterator end() { return iterator(&slots_, slots_.size()); }
    const_iterator begin() const { return const_iterator(&slots_, 0); }
    const_iterator end() const { return const_iterator(&slots_, slots_.size()); }

    bool contains(const K& key) const { return Slot(key) != kNone; }
    const V* find(const K& key) const {
        const std::size_t s = Slot(key);
        return s == kNone ? nullptr : &slots_[s]->second;
    }
    V* find(const K& key) {
        const std::size_t s = Slot(key);
        return s == kNone ? nullptr : &slots_[s]->second;
    }
    const V& at(const K& key) const {
        if (const V* v = find(key)) {
            return *v;
        }
        throw std::out_of_range("The given key was not present in the dictionary.");
    }

    // Adding a key that is already there fails, as the peer's dictionary does.
    V& Add(K key, V value) {
        if (contains(key)) {
            throw std::invalid_argument("An item with the same key has already been added.");
        }
        return Insert(std::move(key), std::move(value));
    }
    // Replaces the value in place, or appends.
    V& operator[](const K& key) {
        if (V* v = find(key)) {
            return *v;
        }
        // A missing key gets a default value, in the last freed slot if there is one.
        return Insert(key, V{});
    }
    bool erase(const K& key) {
        const std::size_t s = Slot(key);
        if (s == kNone) {
            return false;
        }
        if (!index_.empty()) {
            index_.erase(key);
        }
        // The slot is emptied and not removed, which leaves the numbers of the later entries, and
        // so the index, valid.
        slots_[s].reset();
        free_.push_back(s);
        return true;
    }

    // Order counts: the same pairs enumerated in another order are not equal.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kIndexFrom = 16;

    std::size_t Slot(const K& key) const {
        // An empty index means that none is in use. That also holds after the last indexed entry
        // was erased: no entries are left, and scanning is right again.
        if (!index_.empty()) {
            auto it = index_.find(key);
            return it == index_.end() ? kNone : it->second;
        }
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i] && slots_[i]->first == key) {
                return i;
            }
        }
        return kNone;
    }

    V& Insert(K key, V value) {
        std::size_t s;
        if (!free_.empty()) {
            s = free_.back();
            free_.pop_back();
            slots_[s].emplace(std::move(key), std::move(value));
        } else {
            s = slots_.size();
            slots_.emplace_back(std::in_place, std::move(key), std::move(value));
        }
        if (!index_.empty()) {
            // Once filled, the index has to follow each insertion, even if erasing has brought the
            // map back under the limit.
            index_.emplace(slots_[s]->first, s);
        } else if (size() > kIndexFrom) {
            // The 17th live entry triggers this, and the new entry is already in its slot, so the
            // loop indexes it along with the others.
            for (std::size_t i = 0; i < slots_.size(); ++i) {
                if (slots_[i]) {
                    index_.emplace(slots_[i]->first, i);
                }
            }
        }
        return slots_[s]->second;
    }

    std::vector<std::optional<value_type>> slots_;
    std::vector<std::size_t> free_;
    std::unordered_map<K, std::size_t> index_;
};

}  // namespace BrasskeepServer
