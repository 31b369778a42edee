/*
 * Tests argument reading, state lookup, responders and text filling without an event loop. Calls
 * are built by hand around a detached app and an empty responder, then passed to the readers under
 * test. Error texts are compared whole, so a change of wording, quoting or order in a template
 * shows up here.
 */
#include "platform/webview/command_arg.h"

#include <gtest/gtest.h>

#include <thread>

namespace velka::platform {
namespace {

// The values follow the member order of CommandCall. Both optionals start empty, so a call has
// neither a window nor a bytes payload until a test sets one.
CommandCall call_with(std::string name, Json args) {
  return CommandCall{std::move(name),     std::move(args), std::nullopt,     std::nullopt,
                     make_detached_app(), Responder(),     CallingDocument{}};
}

TEST(CommandArg, FrameworkTextsByteForByte) {
  // Each member has a type its reader below must refuse, while the absent key is tried on a
  // separate call with an empty object.
  CommandCall call = call_with("tts_speak", Json::parse(R"({"lang":5,"rate":"1","text":null})"));
  auto missing = command_arg(call_with("tts_speak", Json::object()), "text");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text,
            "invalid args `text` for command `tts_speak`: command tts_speak missing required key "
            "text");
  auto null_text = command_arg(call, "text");
  ASSERT_FALSE(null_text.ok());
  EXPECT_EQ(null_text.error().text,
            "invalid args `text` for command `tts_speak`: invalid type: null, expected a string");
  auto lang = command_arg_optional_string(call, "lang");
  ASSERT_FALSE(lang.ok());
  EXPECT_EQ(lang.error().text,
            "invalid args `lang` for command `tts_speak`: invalid type: integer `5`, expected a "
            "string");
  // A numeric string is not converted: "1" stays a string and fails.
  auto rate = command_arg_optional_number(call, "rate");
  ASSERT_FALSE(rate.ok());
  EXPECT_EQ(
      rate.error().text,
      "invalid args `rate` for command `tts_speak`: invalid type: string \"1\", expected f64");
}

TEST(CommandArg, OptionalValues) {
  // Parsing from text matters for "u": the parser stores 7 as unsigned, whereas a Json built from
  // a plain int would be signed and command_arg_optional_u64 would refuse it.
  CommandCall call = call_with("x", Json::parse(R"({"a":null,"n":2.5,"s":"v","u":7,"neg":-1})"));
  // The star unwraps the Result, leaving the optional, so these lines tell "none" apart from a
  // failure.
  EXPECT_EQ(*command_arg_optional_string(call, "absent"), std::nullopt);
  EXPECT_EQ(*command_arg_optional_string(call, "a"), std::nullopt);
  EXPECT_EQ(*command_arg_optional_string(call, "s"), "v");
  EXPECT_EQ(*command_arg_optional_number(call, "n"), 2.5);
  EXPECT_EQ(*command_arg_optional_number(call, "u"), 7.0);
  EXPECT_EQ(*command_arg_optional_number(call, "neg"), -1.0);
  EXPECT_EQ(*command_arg_optional_u64(call, "u"), 7u);
  EXPECT_EQ(*command_arg_optional_u64(call, "a"), std::nullopt);
  auto view = command_arg_view(call, "s");
  ASSERT_TRUE(view.ok());
  EXPECT_EQ(*view, "v");
  // Equal addresses, not just equal text, prove that the view points into the call's own
  // arguments.
  EXPECT_EQ(view->data(), call.args["s"].get_ref<const std::string&>().data()) << "no copy";
  EXPECT_FALSE(command_arg_view(call, "u").ok());
  struct Bad {
    const char* key;
    const char* text;
  } bad[] = {
      {"neg", "invalid args `neg` for command `x`: invalid type: integer `-1`, expected u64"},
      {"n", "invalid args `n` for command `x`: invalid type: floating point `2.5`, expected u64"},
      {"s", "invalid args `s` for command `x`: invalid type: string \"v\", expected u64"},
  };
  for (const auto& b : bad) {
    auto value = command_arg_optional_u64(call, b.key);
    ASSERT_FALSE(value.ok()) << b.key;
    EXPECT_EQ(value.error().text, b.text);
  }
}

// An array has no named members, so the key counts as absent and the text is the missing-key one,
// not a type mismatch.
TEST(CommandArg, NonObjectArgumentsHaveNoKeys) {
  auto text = command_arg(call_with("tts_speak", Json::array({1, 2})), "text");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().text,
            "invalid args `text` for command `tts_speak`: command tts_speak missing required key "
            "text");
}

TEST(CommandArg, BytesPayloadHasNoValues) {
  // The arguments are null as well, so the expected text also shows that the payload is checked
  // before the key is looked up.
  CommandCall call = call_with("velka_update_chunk", Json());
  call.bytes = std::string("\x01\x02", 2);
  auto data = command_arg(call, "data");
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error().text,
            "invalid args `data` for command `velka_update_chunk`: command velka_update_chunk "
            "expected a value for key data but the IPC call used a bytes payload");
}

TEST(CommandArg, CallingWindowAndState) {
  CommandCall call = call_with("velka_gate_open", Json::object());
  auto window = calling_window(call);
  ASSERT_FALSE(window.ok());
  EXPECT_EQ(window.error().text, "current webview is not a WebviewWindow");

  // State is found by its type, and this type is local to the test, so nothing can be stored under
  // it yet. The name "slot" only goes into the error text.
  struct Slot {
    int n = 0;
  };
  auto slot = command_state<Slot>(call, "slot");
  ASSERT_FALSE(slot.ok());
  EXPECT_EQ(slot.error().text,
            "state not managed for field `slot` on command `velka_gate_open`. You must call "
            "`.manage()` before using this command");
  call.app.put_state(Slot{3});
  call.app.put_state(Slot{4});  // the first one stays
  auto stored = command_state<Slot>(call, "slot");
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ((*stored)->n, 3);
}

TEST(Responder, AnswersOnceFromAnyThread) {
  std::vector<Result<Json>> answers;
  std::mutex mutex;
  // The callback runs on the worker thread, and it captures locals by reference, so they must
  // outlive the responder.
  Responder responder = make_detached_responder([&](Result<Json> answer) {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(answer));
  });
  EXPECT_TRUE(responder.can_answer());
  std::thread worker([r = std::move(responder)]() mutable {
    // The first answer wins: the later reject is dropped without reaching the callback, which is
    // why one answer is expected.
    r.respond(Json{{"ok", true}});
    r.reject("too late");
    EXPECT_FALSE(r.can_answer());
  });
  // Joining first makes it sound to read the answers without the lock.
  worker.join();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0].ok());
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(*answers[0], (Json{{"ok", true}}));

  std::vector<Result<Json>> rejected;
  Responder other = make_detached_responder([&](Result<Json> a) { rejected.push_back(a); });
  // Responding with a failed Result reaches the callback as an error, the same way a rejection
  // would.
  other.respond(Result<Json>(Error::message("no tts backend")));
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0].error().text, "no tts backend");
}

TEST(FillText, FillsInOrderAndLeavesExtraMarks) {
  EXPECT_EQ(fill_text("Command {} not found", {"x"}), "Command x not found");
  EXPECT_EQ(fill_text("{} {} {}", {"a", "b"}), "a b {}");
  EXPECT_EQ(fill_text("{}", {"{}"}), "{}");
}

// Creating a window and emitting both need the loop and report failure instead of waiting.
TEST(DetachedApp, WindowsAndEventsNeedALoop) {
  ShellApp app = make_detached_app();
  WindowOptions options;
  options.label = "main";
  auto window = app.create_window(options);
  ASSERT_FALSE(window.ok());
  EXPECT_EQ(window.error().text, "the event loop is gone");
  EXPECT_FALSE(app.emit("velka://x", Json()).ok());
  EXPECT_FALSE(app.find_window("main"));
  // Leaving needs no loop: the code is recorded and can be read back.
  app.exit_app(3);
  EXPECT_EQ(app.requested_exit_code(), 3);
}

TEST(BuiltinCommands, EventListeningIsServed) {
  auto names = builtin_command_names();
  // The whole list is compared in order, so adding a built-in command means extending this line.
  EXPECT_EQ(names, (std::vector<std::string>{"plugin:event|listen", "plugin:event|unlisten"}));
  // With or without the leading slash the URL is the same.
  EXPECT_EQ(local_page_url("index.html"), "velka://localhost/index.html");
  EXPECT_EQ(local_page_url("/index.html"), "velka://localhost/index.html");
}

}  // namespace
}  // namespace velka::platform
