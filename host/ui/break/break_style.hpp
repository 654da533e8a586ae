#pragma once
// The break window's look, made at build time from the page's design tokens and icons
// (page/native/breakStyle.mjs), so that the window and the pages keep one set of tokens.

#include <span>
#include <string_view>

namespace calmora::ui::break_style {

// GTK's style sheets have no line height, and GTK 3 keeps a style sheet's letter spacing in
// whole pixels (-0.9px draws as none): each text's comes from here, by its style class, in
// logical pixels.
struct TextSpacing {
    std::string_view style_class;
    double line_height;
    double letter_spacing;
};

// One step of a break icon's outline, in the icon's own units: a move, line or curve to the
// points given ((x, y), or the two control points and the end of a cubic curve), a close, or the
// end of one shape, which is stroked before the next begins.
enum class PathOp { move, line, curve, close, stroke };
struct PathStep {
    PathOp op;
    double points[6];
};

// A break icon by its key ("Coffee"): its shapes in a square of `size` units, stroked 2 units
// wide with round caps and joins in the text's colour.
struct Icon {
    std::string_view key;
    double size;
    std::span<const PathStep> steps;
};

// Sizes and gaps in logical pixels.
struct Layout {
    double column_width;
    double group_gap;
    double intro_gap;
    double text_gap;
    double progress_gap;
    double skip_top;
    double icon_size;
};

extern const char* const style_sheet;
// The dark set's rules, each for a window of the style class "break-view--dark".
extern const char* const dark_style_sheet;
extern const Layout layout;
extern const std::span<const TextSpacing> text_spacings;
extern const std::span<const Icon> icons;

}  // namespace calmora::ui::break_style
