#include "core/scheduler/break_ideas.hpp"

#include <array>
#include <utility>

namespace calmora::scheduler {

namespace {

// Every idea's text, in one table so that a translator's catalogue can take them from here.
// Short, kind and concrete: each says what to do in a few seconds of reading.
constexpr std::array<std::string_view, 10> eyes_ideas = {
    "Look at something 20 feet away for 20 seconds.",
    "Cup your palms over your closed eyes and rest them in the dark.",
    "Blink slowly ten times to refresh your eyes.",
    "Focus on your fingertip, then on the far wall, a few times over.",
    "Close your eyes and breathe slowly for a moment.",
    "Look out of a window and follow something that moves.",
    "Roll your eyes gently in a slow circle, then the other way.",
    "Trace the outline of a distant object with your eyes.",
    "Let your gaze go soft and rest on the horizon.",
    "Gently massage your temples with your fingertips.",
};

constexpr std::array<std::string_view, 12> movement_ideas = {
    "Take a short walk, even just down the hall and back.",
    "Roll your shoulders back slowly, five times.",
    "Tilt your head towards each shoulder and hold for a breath.",
    "Rise up onto your toes and lower slowly, ten times.",
    "Stand up and reach your arms high above your head.",
    "Interlace your fingers and stretch your arms out in front of you.",
    "Twist gently from side to side while seated.",
    "Shake out your hands and wrists for a few seconds.",
    "Walk up and down a flight of stairs.",
    "Stand on one foot for a while, then the other.",
    "Open your chest: clasp your hands behind your back and lift.",
    "Circle your ankles, one foot at a time.",
};

constexpr std::array<std::string_view, 8> water_ideas = {
    "Drink a glass of water.",
    "Make yourself a cup of tea.",
    "Refill your water bottle for the next hour.",
    "Sip some water slowly and notice how it feels.",
    "Have a piece of fruit with your drink.",
    "Pour a glass of water and drink it standing up.",
    "Put a glass of water on your desk for later.",
    "Warm your hands around a cup of something hot.",
};

constexpr std::array<std::string_view, 10> general_ideas = {
    "Breathe in for four counts, hold for four, out for four.",
    "Stand up and look out of the window.",
    "Tidy one small thing on your desk.",
    "Unclench your jaw and let your shoulders drop.",
    "Step outside for a breath of fresh air.",
    "Think of one thing that went well today.",
    "Stretch your fingers wide, then make a loose fist.",
    "Sit back, close your eyes and listen to the room.",
    "Open a window and let some fresh air in.",
    "Check your posture: feet flat, back tall, screen at eye level.",
};

}  // namespace

IdeaKind idea_kind_of_icon(std::string_view icon) {
    if (icon == "Eye") return IdeaKind::eyes;
    if (icon == "Footprints" || icon == "Move") return IdeaKind::movement;
    if (icon == "Coffee") return IdeaKind::water;
    return IdeaKind::general;
}

std::span<const std::string_view> ideas_of(IdeaKind kind) {
    switch (kind) {
        case IdeaKind::eyes:
            return eyes_ideas;
        case IdeaKind::movement:
            return movement_ideas;
        case IdeaKind::water:
            return water_ideas;
        case IdeaKind::general:
            return general_ideas;
    }
    return general_ideas;
}

IdeaChooser::IdeaChooser(std::function<std::size_t(std::size_t)> random_below)
    : m_random_below(std::move(random_below)) {}

std::string IdeaChooser::choose(std::string_view icon) {
    const IdeaKind kind = idea_kind_of_icon(icon);
    const auto ideas = ideas_of(kind);
    std::optional<std::size_t>& last = m_last[static_cast<std::size_t>(kind)];
    // Drawn from the others when there was a last one, so no retry loop is needed.
    std::size_t index = 0;
    if (last && ideas.size() > 1) {
        index = m_random_below(ideas.size() - 1) % (ideas.size() - 1);
        if (index >= *last) ++index;
    } else {
        index = m_random_below(ideas.size()) % ideas.size();
    }
    last = index;
    return std::string(ideas[index]);
}

}  // namespace calmora::scheduler
