/*
 * Picks the text to show for a break. The icon is mapped to a kind, the kind to its unbroken run
 * of rows in a constant table, and an index drawn within that run gives the text, which is
 * translated last. The only state that changes is the chooser's: for each kind it keeps the index
 * drawn last, so that the next draw can leave it out.
 */
#include "core/scheduler/break_ideas.hpp"

#include "core/base/translation.hpp"

#include <array>
#include <utility>

namespace calmora::scheduler {

namespace {

struct Idea {
    IdeaKind kind;
    std::string_view text;
};

// Every idea's text, in this one table so that a translator's catalogue can take them from here.
// Short, kind and concrete: each says what to do in a few seconds of reading. The ideas of a kind
// stand together.
constexpr std::array idea_table = std::to_array<Idea>({
    {IdeaKind::eyes, N_("Every 20 minutes: look at something 20 feet (6 metres) away for 20 seconds.")},
    {IdeaKind::eyes, N_("Cup your palms over your closed eyes and rest them in the dark.")},
    {IdeaKind::eyes, N_("Blink slowly ten times to refresh your eyes.")},
    {IdeaKind::eyes, N_("Focus on your fingertip, then on the far wall, a few times over.")},
    {IdeaKind::eyes, N_("Close your eyes and breathe slowly for a moment.")},
    {IdeaKind::eyes, N_("Look out of a window and follow something that moves.")},
    {IdeaKind::eyes, N_("Roll your eyes gently in a slow circle, then the other way.")},
    {IdeaKind::eyes, N_("Trace the outline of a distant object with your eyes.")},
    {IdeaKind::eyes, N_("Let your gaze go soft and rest on the horizon.")},
    {IdeaKind::eyes, N_("Gently massage your temples with your fingertips.")},
    {IdeaKind::movement, N_("Take a short walk, even just down the hall and back.")},
    {IdeaKind::movement, N_("Roll your shoulders back slowly, five times.")},
    {IdeaKind::movement, N_("Tilt your head towards each shoulder and hold for a breath.")},
    {IdeaKind::movement, N_("Rise up onto your toes and lower slowly, ten times.")},
    {IdeaKind::movement, N_("Stand up and reach your arms high above your head.")},
    {IdeaKind::movement, N_("Interlace your fingers and stretch your arms out in front of you.")},
    {IdeaKind::movement, N_("Twist gently from side to side while seated.")},
    {IdeaKind::movement, N_("Shake out your hands and wrists for a few seconds.")},
    {IdeaKind::movement, N_("Walk up and down a flight of stairs.")},
    {IdeaKind::movement, N_("Stand on one foot for a while, then the other.")},
    {IdeaKind::movement, N_("Open your chest: clasp your hands behind your back and lift.")},
    {IdeaKind::movement, N_("Circle your ankles, one foot at a time.")},
    {IdeaKind::water, N_("Drink a glass of water.")},
    {IdeaKind::water, N_("Make yourself a cup of tea.")},
    {IdeaKind::water, N_("Refill your water bottle for the next hour.")},
    {IdeaKind::water, N_("Sip some water slowly and notice how it feels.")},
    {IdeaKind::water, N_("Have a piece of fruit with your drink.")},
    {IdeaKind::water, N_("Pour a glass of water and drink it standing up.")},
    {IdeaKind::water, N_("Put a glass of water on your desk for later.")},
    {IdeaKind::water, N_("Warm your hands around a cup of something hot.")},
    {IdeaKind::general, N_("Breathe in for four counts, hold for four, out for four.")},
    {IdeaKind::general, N_("Stand up and look out of the window.")},
    {IdeaKind::general, N_("Tidy one small thing on your desk.")},
    {IdeaKind::general, N_("Unclench your jaw and let your shoulders drop.")},
    {IdeaKind::general, N_("Step outside for a breath of fresh air.")},
    {IdeaKind::general, N_("Think of one thing that went well today.")},
    {IdeaKind::general, N_("Stretch your fingers wide, then make a loose fist.")},
    {IdeaKind::general, N_("Sit back, close your eyes and listen to the room.")},
    {IdeaKind::general, N_("Open a window and let some fresh air in.")},
    {IdeaKind::general, N_("Check your posture: feet flat, back tall, screen at eye level.")},
});

// The texts alone, in the table's order, so that a kind's ideas are one run of them.
constexpr auto idea_texts = [] {
    // A span needs its elements side by side, and the table has a kind between texts. Index i here
    // is row i there, so positions found in the table fit this array.
    std::array<std::string_view, idea_table.size()> texts{};
    for (std::size_t i = 0; i < idea_table.size(); ++i) texts[i] = idea_table[i].text;
    return texts;
}();

// False when a kind comes back after another has interrupted it: with rows eyes, water, eyes, i =
// 2 and j = 0 match while row 1 differs.
constexpr bool kinds_stand_together() {
    for (std::size_t i = 1; i < idea_table.size(); ++i)
        for (std::size_t j = 0; j + 1 < i; ++j)
            if (idea_table[j].kind == idea_table[i].kind && idea_table[i - 1].kind != idea_table[i].kind) return false;
    return true;
}
// ideas_of stops at the end of a kind's first run, so a row placed elsewhere would never be shown;
// it breaks the build instead.
static_assert(kinds_stand_together());

}  // namespace

// Names must match exactly, case included; any other icon, an empty one too, gets the general
// ideas.
IdeaKind idea_kind_of_icon(std::string_view icon) {
    if (icon == "Eye") return IdeaKind::eyes;
    if (icon == "Footprints" || icon == "Move") return IdeaKind::movement;
    if (icon == "Coffee") return IdeaKind::water;
    return IdeaKind::general;
}

// For water, `first` stops at 22 and `end` at 30, which gives the 8 texts from 22 to 29. The span
// points into a constant array, so it stays valid while the program runs.
std::span<const std::string_view> ideas_of(IdeaKind kind) {
    std::size_t first = 0;
    while (first < idea_table.size() && idea_table[first].kind != kind) ++first;
    std::size_t end = first;
    while (end < idea_table.size() && idea_table[end].kind == kind) ++end;
    return std::span<const std::string_view>(idea_texts).subspan(first, end - first);
}

IdeaChooser::IdeaChooser(std::function<std::size_t(std::size_t)> random_below)
    : m_random_below(std::move(random_below)) {}

std::string IdeaChooser::choose(std::string_view icon) {
    const IdeaKind kind = idea_kind_of_icon(icon);
    const auto ideas = ideas_of(kind);
    // A reference, so assigning to it below updates the member. The enum's value is the index: a
    // new IdeaKind needs another slot in m_last.
    std::optional<std::size_t>& last = m_last[static_cast<std::size_t>(kind)];
    // Drawn from the others when there was a last one, so no retry loop is needed.
    std::size_t index = 0;
    if (last && ideas.size() > 1) {
        // With 8 ideas and 3 shown last, the draw is 0 to 6: 0 to 2 stay, 3 to 6 become 4 to 7,
        // and 3 cannot come up. The remainder keeps the index in range whatever the function
        // returns.
        index = m_random_below(ideas.size() - 1) % (ideas.size() - 1);
        if (index >= *last) ++index;
    } else {
        // The first draw of a kind, or a kind with a single idea, which has to repeat. A kind
        // needs at least one row, or this would divide by zero.
        index = m_random_below(ideas.size()) % ideas.size();
    }
    last = index;
    // In the desktop's language; the table's texts end in a NUL, being literals.
    return _(ideas[index].data());
}

}  // namespace calmora::scheduler
