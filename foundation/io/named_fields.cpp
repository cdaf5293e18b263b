/*
 * Names the entries a record yields and finds the first one where two records disagree. The
 * writer's current scope and root decide each entry's full name and the top-level field it counts
 * under; the comparison then filters by root and walks both lists in step, so entry order matters.
 */
#include "foundation/io/named_fields.h"

#include <algorithm>

namespace BrasskeepServer {

std::string NamedFieldsWriter::NameOf(const Field& field) const {
    // The label wins over the key. Inside scope "status[0]", a field "power" becomes
    // "status[0].power", while an unnamed one is just "status[0]".
    const std::string_view own = !field.label.empty() ? field.label : field.key;
    if (scope_.empty()) {
        if (own.empty()) {
            throw std::logic_error("A described field has no name (after \"" +
                                   (fields_.empty() ? std::string("the start") : fields_.back().name) +
                                   "\"): give it a label in the record's description");
        }
        return std::string(own);
    }
    return own.empty() ? scope_ : scope_ + "." + std::string(own);
}

void NamedFieldsWriter::Add(const std::string& name, std::string_view suffix, std::string value,
                            std::string shown) {
    // At the top level the root is the name without its suffix, so "deck count" and "deck[2]"
    // share the root "deck" and are ignored together.
    fields_.push_back(
        {scope_.empty() ? name : root_, name + std::string(suffix), std::move(value), std::move(shown)});
}

namespace {

// The result points into the caller's entries, which must outlive it.
std::vector<const NamedField*> Kept(std::span<const NamedField> fields,
                                    std::span<const std::string_view> ignored) {
    std::vector<const NamedField*> kept;
    kept.reserve(fields.size());
    for (const NamedField& field : fields) {
        if (std::ranges::find(ignored, std::string_view(field.root)) == ignored.end()) {
            kept.push_back(&field);
        }
    }
    return kept;
}

}  // namespace

std::optional<std::string> FirstDifference(std::span<const NamedField> a, std::span<const NamedField> b,
                                           std::span<const std::string_view> ignoredRoots) {
    const std::vector<const NamedField*> left = Kept(a, ignoredRoots);
    const std::vector<const NamedField*> right = Kept(b, ignoredRoots);
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t k = 0; k < common; ++k) {
        const NamedField& x = *left[k];
        const NamedField& y = *right[k];
        if (x.name != y.name) {
            // Only after an earlier difference could the shapes part; named in full on both sides.
            return x.name + " " + x.shown + " != " + y.name + " " + y.shown;
        }
        // The exact values decide; the shown texts only word the message.
        if (x.value != y.value) {
            return x.name + " " + x.shown + " != " + y.shown;
        }
    }
    if (left.size() != right.size()) {
        // The shared part agreed, so the longer list's entry at index `common` is the first
        // without a partner: with 3 entries against 2, that is left[2].
        const NamedField& extra = left.size() > right.size() ? *left[common] : *right[common];
        return extra.name + " " +
               (left.size() > right.size() ? extra.shown + " != none" : "none != " + extra.shown);
    }
    return std::nullopt;
}

}  // namespace BrasskeepServer
