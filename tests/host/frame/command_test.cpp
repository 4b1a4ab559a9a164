/*
 * Checks how messages are printed and how the controller routes them. A message whose name has a
 * registered command creates and runs that command; otherwise the views registered for the name
 * hear it, and with neither it is dropped. Commands and views write into one shared journal, so
 * the tests compare both content and order. The controller is a process-wide instance, so the
 * fixture resets it before and after a test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/frame/Controller.h"
#include "host/frame/Message.h"

using namespace LuaFramework;

namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

class CountingCommand : public ControllerCommand {
public:
    // Counts constructions, not executions. Execute writes the running count, so "#2" on a second
    // message proves that a second object was made; a reused command would write "#1" twice.
    CountingCommand() { ++created; }
    void Execute(const IMessage& message) override {
        Journal().push_back("cmd:" + message.Name() + "#" + std::to_string(created));
    }
    static inline int created = 0;
};

class RecordingView : public IView {
public:
    explicit RecordingView(std::string tag) : tag_(std::move(tag)) {}
    void OnMessage(const IMessage& message) override {
        // A body without a text form is written as "-", which keeps it apart from an empty string.
        Journal().push_back(tag_ + ":" + message.Name() + ":" + Message::BodyText(message.Body()).value_or("-"));
    }

private:
    std::string tag_;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Controller::Instance().Reset();
        Journal().clear();
        CountingCommand::created = 0;
    }
    void TearDown() override { Controller::Instance().Reset(); }
};

}  // namespace

TEST(MessageTest, TextFormShowsMissingPartsAsNull) {
    EXPECT_EQ(Message("StartUp").ToString(), "Notification Name: StartUp\nBody:null\nType:null");
    EXPECT_EQ(Message("UpdateMessage", std::string("47%"), "t").ToString(),
              "Notification Name: UpdateMessage\nBody:47%\nType:t");
    Message m("X", 3);
    EXPECT_EQ(m.ToString(), "Notification Name: X\nBody:3\nType:null");
    // An empty body is accepted and prints as null again, just like a message built without one.
    m.SetBody({});
    m.SetType("kind");
    EXPECT_EQ(m.ToString(), "Notification Name: X\nBody:null\nType:kind");
}

TEST_F(ControllerTest, EveryExecutionMakesAFreshCommand) {
    auto& c = Controller::Instance();
    c.RegisterCommand("StartUp", CommandTypeOf<CountingCommand>());
    EXPECT_TRUE(c.HasCommand("StartUp"));
    c.ExecuteCommand(Message("StartUp"));
    c.ExecuteCommand(Message("StartUp"));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"cmd:StartUp#1", "cmd:StartUp#2"}));
    c.RemoveCommand("StartUp");
    EXPECT_FALSE(c.HasCommand("StartUp"));
    // With the command gone and no view registered, the message has no effect and the journal
    // stays at two lines.
    c.ExecuteCommand(Message("StartUp"));
    EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(ControllerTest, ViewsHearTheirNamesInRegistrationOrderWhenNoCommandMatches) {
    auto& c = Controller::Instance();
    RecordingView a("a"), b("b");
    // The doubled name must still give `b` one delivery per message. Registering `b` before `a`
    // shows that the order comes from registration and not from the tags.
    c.RegisterViewCommand(&b, {"UpdateMessage", "UpdateMessage"});
    c.RegisterViewCommand(&a, {"UpdateMessage", "UpdateExtract"});
    c.ExecuteCommand(Message("UpdateMessage", std::string("hello")));
    c.ExecuteCommand(Message("UpdateExtract"));
    c.ExecuteCommand(Message("Nobody"));
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"b:UpdateMessage:hello", "a:UpdateMessage:hello", "a:UpdateExtract:-"}));

    // A name with a command goes to the command only.
    Journal().clear();
    c.RegisterCommand("UpdateMessage", CommandTypeOf<CountingCommand>());
    c.ExecuteCommand(Message("UpdateMessage"));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"cmd:UpdateMessage#1"}));

    Journal().clear();
    // The two ways out differ: `a` gives up one name and still hears "UpdateMessage", while `b` is
    // dropped for every name it had. Once the command is removed as well, "UpdateMessage" goes
    // back to the views and reaches `a` alone.
    c.RemoveViewCommand(&a, {"UpdateExtract"});
    c.ForgetView(&b);
    c.ExecuteCommand(Message("UpdateExtract"));
    c.RemoveCommand("UpdateMessage");
    c.ExecuteCommand(Message("UpdateMessage"));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a:UpdateMessage:-"}));
}

TEST_F(ControllerTest, CommandsMayUseTheControllerWhileTheyRun) {
    // Callbacks run outside the lock: a command that registers and sends must not dead-lock.
    struct Chaining : ControllerCommand {
        void Execute(const IMessage&) override {
            Controller::Instance().RegisterCommand("Second", CommandTypeOf<CountingCommand>());
            Controller::Instance().ExecuteCommand(Message("Second"));
        }
    };
    Controller::Instance().RegisterCommand("First", CommandTypeOf<Chaining>());
    Controller::Instance().ExecuteCommand(Message("First"));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"cmd:Second#1"}));
}
