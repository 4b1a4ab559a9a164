#pragma once
// Messages of the command frame, and the interfaces of commands, views and the controller.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace LuaFramework {

class IMessage {
public:
    virtual ~IMessage() = default;
    virtual const std::string& Name() const = 0;
    virtual const std::any& Body() const = 0;
    virtual void SetBody(std::any body) = 0;
    virtual const std::optional<std::string>& Type() const = 0;
    virtual void SetType(std::optional<std::string> type) = 0;
    virtual std::string ToString() const = 0;
};

class Message : public IMessage {
public:
    explicit Message(std::string name) : m_name(std::move(name)) {}
    Message(std::string name, std::any body) : m_name(std::move(name)), m_body(std::move(body)) {}
    Message(std::string name, std::any body, std::optional<std::string> type)
        : m_name(std::move(name)), m_type(std::move(type)), m_body(std::move(body)) {}

    const std::string& Name() const override { return m_name; }
    const std::any& Body() const override { return m_body; }
    void SetBody(std::any body) override { m_body = std::move(body); }
    const std::optional<std::string>& Type() const override { return m_type; }
    void SetType(std::optional<std::string> type) override { m_type = std::move(type); }

    // "Notification Name: <name>\nBody:<body or null>\nType:<type or null>".
    std::string ToString() const override;

    // The body as text: text bodies as they are, numbers and booleans formatted, an empty body
    // as nothing; any other kind of body has no text form here.
    static std::optional<std::string> BodyText(const std::any& body);

private:
    std::string m_name;
    std::optional<std::string> m_type;
    std::any m_body;
};

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(const IMessage& message) = 0;
};

// What a message name is mapped to: makes a fresh command for every execution.
using CommandType = std::function<std::unique_ptr<ICommand>()>;

template <typename T>
CommandType CommandTypeOf() {
    return [] { return std::unique_ptr<ICommand>(std::make_unique<T>()); };
}

class IView {
public:
    virtual ~IView() = default;
    virtual void OnMessage(const IMessage& message) = 0;
};

class IController {
public:
    virtual ~IController() = default;
    virtual void RegisterCommand(const std::string& messageName, CommandType commandType) = 0;
    virtual void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
    virtual void ExecuteCommand(const IMessage& message) = 0;
    virtual void RemoveCommand(const std::string& messageName) = 0;
    virtual void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
    virtual bool HasCommand(const std::string& messageName) = 0;
};

// Base of commands; does nothing unless overridden.
class ControllerCommand : public ICommand {
public:
    void Execute(const IMessage& message) override {}
};

}  // namespace LuaFramework
