/*
 * Shrinks a break window's layout one level at a time until its measured height fits the screen.
 * fit() applies a level, measures through content_height() and stops at the first that fits;
 * apply() sets everything a level governs, so it can move up or down between levels. The widgets
 * must start out in the whole layout, because level 0 is taken as already applied.
 */
#include "ui/break/break_fit.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "ui/break/break_style.hpp"

namespace calmora::ui {

namespace {

constexpr int last_level = 3;
constexpr std::string_view compact_countdown = "break-view__countdown--compact";

int preferred_height(GtkWidget* widget, int width) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_height_for_width(widget, width, &minimum, &natural);
    return natural;
}

}  // namespace

void set_text_spacing(GtkLabel* label, std::string_view style_class) {
    const auto pango_units = [](double pixels) { return static_cast<int>(std::lround(pixels * PANGO_SCALE)); };
    for (const auto& entry : break_style::text_spacings) {
        // A class without an entry leaves the label's attributes as they were.
        if (entry.style_class != style_class) continue;
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_line_height_new_absolute(pango_units(entry.line_height)));
        if (entry.letter_spacing != 0)
            pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(pango_units(entry.letter_spacing)));
        gtk_label_set_attributes(label, attributes);
        // The label holds its own reference to the list, so this one is released.
        pango_attr_list_unref(attributes);
    }
}

void BreakFit::fit(int screen_height) {
    GtkStyleContext* style = gtk_widget_get_style_context(m_widgets.view);
    GtkBorder padding{};
    gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
    const int room = screen_height - padding.top - padding.bottom;
    // Starts from 0 again on each call, so a taller screen gets the whole layout back. If even the
    // last level is too tall, it stays applied.
    for (int level = 0; level <= last_level; ++level) {
        apply(level);
        if (content_height() <= room) return;
    }
}

// The column as tall as it will be once the skip button has replaced the lock's text.
int BreakFit::content_height() const {
    const int width = static_cast<int>(break_style::layout.column_width);
    int height = preferred_height(m_widgets.column, width);
    if (gtk_widget_get_visible(m_widgets.skip_text) && !gtk_widget_get_visible(m_widgets.skip_button)) {
        // GTK reports no height for a hidden widget, so the button is shown just long enough to be
        // measured. The column is measured before that, which keeps the button out of its figure.
        gtk_widget_show(m_widgets.skip_button);
        const int button = preferred_height(m_widgets.skip_button, width);
        gtk_widget_hide(m_widgets.skip_button);
        // A 20-pixel text giving way to a 36-pixel button adds 16; a lower button adds nothing.
        height += std::max(0, button - preferred_height(m_widgets.skip_text, width));
    }
    return height;
}

void BreakFit::apply(int level) {
    if (level == m_level) return;
    m_level = level;
    const bool cut = level >= 1;
    for (const auto& [label, lines] : m_widgets.texts) {
        gtk_label_set_ellipsize(label, cut ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
        // -1 lifts the limit on lines.
        gtk_label_set_lines(label, cut ? lines : -1);
    }
    gtk_widget_set_visible(m_widgets.badge, level < 2);

    const bool compact = level >= 3;
    GtkStyleContext* countdown = gtk_widget_get_style_context(m_widgets.countdown);
    if (compact)
        gtk_style_context_add_class(countdown, compact_countdown.data());
    else
        gtk_style_context_remove_class(countdown, compact_countdown.data());
    // The spacing is an attribute of the text and doesn't follow the style class, so it is set
    // again for whichever class applies.
    set_text_spacing(GTK_LABEL(m_widgets.countdown),
                     compact ? compact_countdown : std::string_view("break-view__countdown"));
    // Halved from the stored full gap, not the current one, so repeated fits don't shrink it
    // further.
    for (const auto& [box, gap] : m_widgets.gaps) gtk_box_set_spacing(box, compact ? gap / 2 : gap);
    gtk_widget_set_margin_top(m_widgets.skip_area, compact ? m_widgets.skip_top / 2 : m_widgets.skip_top);
}

}  // namespace calmora::ui
