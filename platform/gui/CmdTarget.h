// Command tables in place of message maps: each object registers, per command id or id
// range, a handler and an enable handler. OnCmdMsg dispatches one command (CN_COMMAND) or
// one enable query (CN_UPDATE_COMMAND_UI) along the object's routing; classes that pass
// commands on (view to document, document to template, frame to view and application)
// override it. Execute is the single entry every command source uses: it asks the enable
// handlers first and runs the command only when they leave it enabled.
#pragma once

#include "platform/gui/CmdUI.h"
#include "platform/gui/Messages.h"

#include <functional>
#include <vector>

class CCmdTarget {
public:
    using Handler = std::function<void(UINT id)>;
    using UpdateHandler = std::function<void(CCmdUI* ui)>;

    virtual ~CCmdTarget() = default;

    // Registers a handler and/or enable handler for one id or an inclusive range.
    void AddCommand(UINT id, Handler handler, UpdateHandler update = nullptr) { AddCommandRange(id, id, std::move(handler), std::move(update)); }
    void AddCommand(UINT id, std::function<void()> handler, UpdateHandler update = nullptr);
    void AddCommandRange(UINT first, UINT last, Handler handler, UpdateHandler update = nullptr);
    void AddUpdate(UINT id, UpdateHandler update) { AddCommandRange(id, id, nullptr, std::move(update)); }
    // Drops the handler and the enable handler of one id from this object's table (ranges are
    // split around it), as if the class had never registered it: a program that shows a reduced
    // form of a shared window cuts its table after construction.
    void RemoveCommand(UINT id);

    // Dispatches along this object's routing; true when something handled it. With
    // CN_COMMAND and a null ui, runs the handler; with CN_COMMAND and a ui, only reports
    // whether a handler exists; with CN_UPDATE_COMMAND_UI, runs the enable handler.
    virtual bool OnCmdMsg(UINT id, int code, CCmdUI* ui);

    // Runs a command from a menu, accelerator, toolbar or post: only when the enable
    // handlers of the routing allow it. True when it ran.
    bool Execute(UINT id);
    // Whether the routing would run the command now (an enable handler allows it and a
    // handler exists).
    bool IsCommandEnabled(UINT id);

protected:
    // Dispatch on this object's own table only.
    bool DispatchOwn(UINT id, int code, CCmdUI* ui);

private:
    struct Entry {
        UINT first;
        UINT last;
        Handler handler;
        UpdateHandler update;
    };
    std::vector<Entry> m_entries;
};
