/*
 * Checks the wire protocol at two levels: typed messages turned into JSON and back, and JSON
 * packed into byte frames with a four-byte length in front. The message tests go through encode
 * and then decode_to_server or decode_to_core, one decoder per direction, and also hand those
 * decoders JSON they must refuse. The frame tests feed bytes to a FrameDecoder and pull results
 * with next(), which yields a JSON value, a FrameError, or nothing when no complete frame is
 * waiting. A decoder keeps state between calls, so the order of feed and next matters, and a test
 * that needs a fresh stream makes a new decoder.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "protocol/frame.hpp"
#include "protocol/message.hpp"

using namespace calmora::protocol;
using nlohmann::json;

// Messages are compared through their JSON: encoding, decoding and encoding again must give the
// same value. The samples mix set and unset optionals, negative coordinates and empty payloads, so
// both branches of such fields are exercised.
TEST(ProtocolMessages, EveryMessageSurvivesEncodingAndDecoding) {
    WindowOptions options;
    options.url = "/?window=break&id=eye-rest&endTime=2&startTime=1";
    options.title = "Break Time";
    options.x = 1920;
    options.y = 0;
    options.placement = Placement::fullscreen;
    options.closable = false;
    options.monitor = "DUMMY1";
    // This value is far above 4,294,967,295, so it survives only if it is carried in more than 32
    // bits.
    options.held_until = 1'700'000'060'000;
    WindowOptions panel;
    panel.url = "/?window=tray";
    panel.x = 870;
    panel.y = 22;
    panel.position_unit = PositionUnit::physical;
    panel.decorations = false;
    panel.transparent = true;
    panel.skip_taskbar = true;
    panel.resizable = false;
    WindowOptions main_window;
    main_window.url = "/";
    main_window.width = 800;
    main_window.height = 600;
    main_window.remember_size = true;
    const std::vector<to_server::Message> to_server_messages = {
        to_server::CreateWindow{1, "main", main_window},
        to_server::CreateWindow{8, "tray", panel},
        to_server::CreateWindow{7, "break_window_1", options},
        to_server::MoveWindow{7, -10, 20},
        to_server::EmitEvent{std::nullopt, "scheduler-status", json{{"isPaused", true}}},
        to_server::EmitEvent{3, "settings-changed", json::object()},
        to_server::ReplyCall{42, true, json{1, "two"}, ""},
        to_server::ReplyCall{43, false, nullptr, "command nope not found"},
        to_server::Quit{},
        to_server::ChooseSavePath{4, 1, "Export History", "calmora-history.csv"},
    };
    for (const auto& message : to_server_messages) {
        auto decoded = decode_to_server(encode(message));
        // The result is dereferenced on the next line, so a failed decode has to end the test
        // here.
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(encode(*decoded), encode(message));
    }
    // Comparing JSON with JSON cannot reveal a field that the encoder leaves out, since it would
    // be absent on both sides. Comparing the decoded options with the ones sent does.
    for (const auto& sent : {options, panel}) {
        auto create = decode_to_server(encode(to_server::CreateWindow{1, "x", sent}));
        EXPECT_EQ(std::get<to_server::CreateWindow>(*create).options, sent);
    }

    const std::vector<to_core::Message> to_core_messages = {
        to_core::Displays{{Monitor{"DUMMY0", 0, 0, 1920, 1080, 1.0, true},
                           Monitor{"DP-1", 1920, 0, 1920, 1080, 2.0, false, "DELL U2720Q"}}},
        to_core::WindowFailed{5, "label in use"},
        to_core::PageCall{5, 9, "calmora://app", "greet", json{{"name", "Ada"}}},
        to_core::InputActivity{},
        to_core::SavePathChosen{4, "/home/ada/history.csv"},
        to_core::SavePathChosen{5, std::nullopt},
    };
    for (const auto& message : to_core_messages) {
        auto decoded = decode_to_core(encode(message));
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(encode(*decoded), encode(message));
    }
}

// Every kind of message, as its encoder writes it, is read back as the same kind: one name per
// kind, the same in both directions, and no two kinds under one name.
template <typename Message, typename Decode, std::size_t... I>
void expect_every_kind_round_trips(Decode decode, std::index_sequence<I...>) {
    // Shared by all the calls of check below, so a name used twice within one direction fails at
    // the second insert. Each direction has its own set.
    std::set<std::string> names;
    // The ASSERT inside returns from this lambda only, so one kind that fails to decode does not
    // stop the remaining kinds from being checked.
    const auto check = [&](Message message) {
        const nlohmann::json encoded = encode(message);
        const std::string name = encoded.value("type", "");
        EXPECT_TRUE(names.insert(name).second) << "two kinds of message are named " << name;
        auto decoded = decode(encoded);
        ASSERT_TRUE(decoded) << decoded.error();
        // The index tells which alternative the variant holds, so a message decoded as another
        // kind fails even if its fields happen to fit.
        EXPECT_EQ(decoded->index(), message.index()) << name;
    };
    (check(Message(std::in_place_index<I>)), ...);
}

// The index sequence is built from the size of each variant, so a kind added to a variant is
// covered without touching this test. Each kind must be default constructible, because the helper
// builds it from its index alone.
TEST(ProtocolMessages, EveryKindOfMessageIsReadBackAsItself) {
    expect_every_kind_round_trips<to_server::Message>(
        decode_to_server, std::make_index_sequence<std::variant_size_v<to_server::Message>>());
    expect_every_kind_round_trips<to_core::Message>(decode_to_core,
                                                    std::make_index_sequence<std::variant_size_v<to_core::Message>>());
}

TEST(ProtocolMessages, MalformedMessagesAreErrorsNotCrashes) {
    std::vector<json> malformed = {
        json::array(),
        json{{"window_id", 1}},
        json{{"type", 5}},
        json{{"type", "no_such_message"}},
        json{{"type", "show_window"}},
        json{{"type", "show_window"}, {"window_id", "one"}},
        json{{"type", "create_window"}, {"window_id", 1}, {"label", "x"}, {"options", "none"}},
        json{{"type", "create_window"}, {"window_id", 1}, {"label", "x"}, {"options", {{"url", "/"}}}},
        json{{"type", "reply_call"}, {"call_id", 1}, {"ok", false}},
        // Numbers that a field cannot hold exactly are malformed, never cut or wrapped to fit.
        json{{"type", "move_window"}, {"window_id", 1}, {"x", 2147483648LL}, {"y", 0}},
        json{{"type", "move_window"}, {"window_id", 1}, {"x", 3.5}, {"y", 0}},
        json{{"type", "show_window"}, {"window_id", 18446744073709551615ULL}},
        json{{"type", "show_window"}, {"window_id", -1.2e35}},
    };
    // Starts from a valid encoding and spoils one field, so the refusal can only come from the
    // unknown unit.
    json odd_unit = encode(to_server::CreateWindow{1, "x", WindowOptions{}});
    odd_unit["options"]["position_unit"] = "furlongs";
    malformed.push_back(odd_unit);
    for (const auto& message : malformed) EXPECT_FALSE(decode_to_server(message)) << message.dump();

    // The same for the other direction: an object or a string where the list of monitors belongs,
    // a page call without op and args, and numbers out of range. The last monitor is complete, and
    // only its width of 1e10 is too large.
    const std::vector<json> malformed_to_core = {
        json{{"type", "displays"}, {"monitors", {{"name", "x"}}}},
        json{{"type", "displays"}, {"monitors", "DUMMY0"}},
        json{{"type", "page_call"}, {"window_id", 1}, {"call_id", 2}, {"origin", "calmora://app"}},
        json{{"type", "window_destroyed"}, {"window_id", -1.2e35}},
        json{{"type", "displays"},
             {"monitors",
              {{{"name", "x"},
                {"x", 0},
                {"y", 0},
                {"width", 1e10},
                {"height", 1080},
                {"scale_factor", 1},
                {"primary", true}}}}},
    };
    for (const auto& message : malformed_to_core) EXPECT_FALSE(decode_to_core(message)) << message.dump();
}

TEST(ProtocolFrames, FramesSplitAndJoinedAnywhereDecodeInOrder) {
    const std::string stream = *encode_frame(json{{"type", "quit"}}) + *encode_frame(json{{"type", "input_activity"}});
    FrameDecoder decoder;
    // One byte per call puts a break at every possible place, inside the length as well as inside
    // the body. Both frames then wait in the decoder until next() is called.
    for (char byte : stream) decoder.feed(std::string_view(&byte, 1));
    auto first = decoder.next();
    auto second = decoder.next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::get<json>(*first)["type"], "quit");
    EXPECT_EQ(std::get<json>(*second)["type"], "input_activity");
    EXPECT_FALSE(decoder.next());
}

TEST(ProtocolFrames, ALongStreamKeepsDecodingAfterTheBufferIsCompacted) {
    // Enough traffic to make the decoder drop consumed bytes several times, fed in odd chunks.
    std::string stream;
    // The counter n numbers the frames, so a lost, repeated or reordered frame shows up as a
    // mismatch below.
    for (int i = 0; i < 2000; ++i)
        stream += *encode_frame(json{{"type", "emit_event"}, {"event", "scheduler-status"}, {"payload", {{"n", i}}}});
    FrameDecoder decoder;
    int decoded = 0;
    // A frame here takes a little over 70 bytes, so a chunk of 777 holds about ten and usually
    // ends in the middle of one. At the end of the stream substr returns just the bytes that are
    // left.
    for (std::size_t at = 0; at < stream.size(); at += 777) {
        decoder.feed(std::string_view(stream).substr(at, 777));
        while (auto frame = decoder.next()) {
            ASSERT_TRUE(std::holds_alternative<json>(*frame)) << "frame " << decoded;
            EXPECT_EQ(std::get<json>(*frame)["payload"]["n"], decoded);
            ++decoded;
        }
    }
    // Frames missing from the end would merely stop the inner loop early, so the total is checked
    // too.
    EXPECT_EQ(decoded, 2000);
}

TEST(ProtocolFrames, BadBodiesAreReportedAndDecodingGoesOn) {
    // Writes the length into the last of the four bytes only, so a body must stay below 256 bytes.
    // The nine bytes of "{not json" get the prefix 0, 0, 0, 9.
    auto raw_frame = [](const std::string& body) {
        std::string frame = {0, 0, 0, static_cast<char>(body.size())};
        return frame + body;
    };
    FrameDecoder decoder;
    // The first body is not JSON, and the second is valid JSON but not an object. Each still has a
    // correct length, which lets the decoder skip it and find the next frame.
    decoder.feed(raw_frame("{not json") + raw_frame("[1,2]") + *encode_frame(json{{"type", "quit"}}));
    EXPECT_TRUE(std::holds_alternative<FrameError>(*decoder.next()));
    EXPECT_TRUE(std::holds_alternative<FrameError>(*decoder.next()));
    EXPECT_TRUE(std::holds_alternative<json>(*decoder.next()));
}

TEST(ProtocolFrames, AnOversizedLengthBreaksTheStream) {
    FrameDecoder decoder;
    // The prefix announces 2,147,483,647 bytes. Unlike a bad body, a refused length leaves no
    // known place where the next frame starts, so the decoder stays broken and even a good frame
    // fed later yields nothing.
    decoder.feed(std::string("\x7f\xff\xff\xff{}", 6));
    EXPECT_TRUE(std::holds_alternative<FrameError>(*decoder.next()));
    EXPECT_TRUE(decoder.broken());
    decoder.feed(*encode_frame(json{{"type", "quit"}}));
    EXPECT_FALSE(decoder.next());
}

// The JSON library's dump throws on invalid UTF-8 by default, so the encoder must ask for other
// handling for this frame to exist at all.
TEST(ProtocolFrames, InvalidUtf8InAStringIsReplacedWhenEncoding) {
    const std::string frame = *encode_frame(json{{"type", "emit_event"}, {"event", std::string("bad \xff byte")}});
    FrameDecoder decoder;
    decoder.feed(frame);
    auto decoded = decoder.next();
    ASSERT_TRUE(decoded && std::holds_alternative<json>(*decoded));
}

TEST(ProtocolFrames, FramesNestedTooDeepAreRefusedAloneAndDecodingGoesOn) {
    auto raw_frame = [](const std::string& body) {
        const auto length = static_cast<std::uint32_t>(body.size());
        // Bodies here outgrow one byte, so the whole length is written, highest byte first:
        // 1,000,000 becomes 00 0F 42 40.
        std::string frame = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                             static_cast<char>(length >> 8), static_cast<char>(length)};
        return frame + body;
    };
    // A page call whose args hold `depth` arrays one inside the other: the message adds one level.
    auto page_call = [](int depth) {
        return R"({"type":"page_call","window_id":1,"call_id":2,"origin":"calmora://app","op":"x","args":)" +
               std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    struct Case {
        std::string body;
        bool decodes;
    };
    // The enclosing object counts as a level: max_message_depth - 1 arrays reach the limit
    // exactly, and one more exceeds it. The unclosed inputs must also be refused for their depth,
    // not for their syntax.
    const Case cases[] = {
        {page_call(max_message_depth - 1), true},
        {page_call(max_message_depth), false},
        {page_call(100000), false},
        {std::string(1000000, '['), false},
        {[] {
             std::string body;
             for (int level = 0; level < 100000; ++level) body += "{\"a\":";
             return body;
         }(),
         false},
    };
    for (const auto& c : cases) {
        FrameDecoder decoder;
        decoder.feed(raw_frame(c.body) + *encode_frame(json{{"type", "quit"}}));
        auto frame = decoder.next();
        ASSERT_TRUE(frame);
        if (c.decodes) {
            EXPECT_TRUE(std::holds_alternative<json>(*frame)) << c.body.size();
        } else {
            ASSERT_TRUE(std::holds_alternative<FrameError>(*frame)) << c.body.size();
            EXPECT_EQ(std::get<FrameError>(*frame).text,
                      "frame refused: JSON nested deeper than " + std::to_string(max_message_depth) + " levels");
        }
        // The refused frame was consumed whole, so the quit message behind it is still read.
        EXPECT_FALSE(decoder.broken());
        auto next = decoder.next();
        ASSERT_TRUE(next && std::holds_alternative<json>(*next));
        EXPECT_EQ(std::get<json>(*next)["type"], "quit");
    }
}

TEST(ProtocolFrames, AMessageTooLargeForAFrameIsNotEncoded) {
    // The envelope already counts the two quotes of the empty payload, and x needs no escaping, so
    // each x adds exactly one byte. The largest payload therefore brings the body to
    // max_frame_bytes, and one more x goes over by one.
    const std::string envelope = json{{"type", "emit_event"}, {"event", "e"}, {"payload", ""}}.dump();
    const std::string largest(max_frame_bytes - envelope.size(), 'x');
    auto fits = encode_frame(json{{"type", "emit_event"}, {"event", "e"}, {"payload", largest}});
    ASSERT_TRUE(fits.ok()) << fits.error();
    // The limit applies to the body alone, and the four length bytes come on top.
    EXPECT_EQ(fits->size(), 4 + std::size_t{max_frame_bytes});
    auto too_large = encode_frame(json{{"type", "emit_event"}, {"event", "e"}, {"payload", largest + "x"}});
    ASSERT_FALSE(too_large.ok());
    EXPECT_EQ(too_large.error(), "a message of " + std::to_string(max_frame_bytes + 1) +
                                     " bytes exceeds the limit of " + std::to_string(max_frame_bytes) + " bytes");
}
