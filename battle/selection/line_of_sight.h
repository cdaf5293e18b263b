#pragma once
// LineOfSight: a diamond of cells around a centre (|column offset| + |row offset| <= radius), kept
// as one line of columns per row offset, from +radius down to -radius.

#include <optional>
#include <vector>

namespace BrasskeepClient {

class LineOfSight {
  public:
    struct Line {
        int yOffset = 0;
        int xStartOffset = 0;
        int xEndOffset = 0;
    };

    // Nothing when the radius is the one built last; radius 0 (or less) leaves no lines.
    void Build(int radius) {
        if (_lines.has_value() && radius == _radius) {
            return;
        }
        _radius = radius;
        _lines.emplace();
        for (int k = 0; radius > 0 && k <= 2 * radius; ++k) {
            const int half = radius - (radius - k < 0 ? k - radius : radius - k);
            _lines->push_back({radius - k, -half, half});
        }
    }
    bool IsEmpty() const { return !_lines.has_value() || _lines->empty(); }
    int GetLinesNum() const { return _lines.has_value() ? static_cast<int>(_lines->size()) : 0; }
    bool IsValidLine(int n) const { return n >= 0 && n < GetLinesNum(); }
    // 0 for a line that does not exist.
    int GetXStartOffset(int n) const {
        return IsValidLine(n) ? (*_lines)[static_cast<std::size_t>(n)].xStartOffset : 0;
    }
    int GetXEndOffset(int n) const {
        return IsValidLine(n) ? (*_lines)[static_cast<std::size_t>(n)].xEndOffset : 0;
    }
    int GetYOffset(int n) const {
        return IsValidLine(n) ? (*_lines)[static_cast<std::size_t>(n)].yOffset : 0;
    }

  private:
    int _radius = 0;
    std::optional<std::vector<Line>> _lines;
};

}  // namespace BrasskeepClient
