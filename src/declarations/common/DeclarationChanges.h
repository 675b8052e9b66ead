#pragma once
// "Declarations of kind K changed": entry, batch-import and submit windows
// announce it here, list windows listen and refresh as their own rules say.
// No window needs another window's header to refresh it.
//
// Listeners run at once, in the order they connected, on the announcing
// thread; an error a listener raises reaches the announcer (a failed refresh
// after a save is reported like the save's own failures).
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

namespace pwmt {

enum class DeclarationKind { Addition, Leaver, FirstEnrolment, ChangeActive, ChangeRetiree };

enum class DeclarationEvent {
    EntrySaved,     // one declaration saved by the entry window (new)
    EntryModified,  // one declaration re-edited by the entry window
    Imported,       // a batch import uploaded its rows
    Submitted,      // the submit window submitted ticked rows
};

struct DeclarationChange {
    DeclarationKind Kind;
    DeclarationEvent Event;
    std::string UnitNo;  // the announcing window's unit number, when it has one
};

class DeclarationChanges {
public:
    using Listener = std::function<void(const DeclarationChange&)>;

    // The listener lives as long as its owner: a destroyed owner is never called.
    static void Listen(QObject* owner, Listener listener);
    static void Announce(const DeclarationChange& change);

private:
    struct Entry {
        QPointer<QObject> Owner;
        Listener Fn;
    };
    static std::vector<Entry>& Listeners();
};

}  // namespace pwmt
