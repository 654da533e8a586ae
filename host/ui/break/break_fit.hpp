#pragma once
// Keeps a break window's content within a low screen (800 × 600, or 1080p at scale 2, 960 × 540
// logical pixels): when the whole layout is taller than the screen, it gives up room step by
// step until it fits, so the skip control always stays on screen and nothing scrolls. A layout
// that fits is left exactly as it is.

#include <string_view>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

namespace calmora::ui {

// The line height and the letter spacing its style class has in the tokens, set on the text
// itself: GTK 3's style sheets have no line height (Pango shares the leading above and below, as
// the page does) and round letter spacing to whole pixels.
void set_text_spacing(GtkLabel* label, std::string_view style_class);

struct BreakFitWidgets {
    GtkWidget* view;  // the padded window content
    GtkWidget* column;
    GtkWidget* badge;
    GtkWidget* countdown;
    GtkWidget* skip_text;
    GtkWidget* skip_button;
    // The boxes whose gaps close up on the last step, with their gaps in full.
    std::vector<std::pair<GtkBox*, int>> gaps;
    GtkWidget* skip_area;
    int skip_top;
    // The texts that wrap, each with the lines it keeps once the texts are cut short.
    std::vector<std::pair<GtkLabel*, int>> texts;
};

class BreakFit {
public:
    explicit BreakFit(BreakFitWidgets widgets) : m_widgets(std::move(widgets)) {}

    // Fits the content to a screen `screen_height` logical pixels high, from the whole layout on.
    void fit(int screen_height);

private:
    // 0: the whole layout; 1: long texts cut short; 2: without the badge; 3: closer and smaller.
    void apply(int level);
    int content_height() const;

    BreakFitWidgets m_widgets;
    int m_level = 0;
};

}  // namespace calmora::ui
