#pragma once

#include "MacroEditorServices.h"
#include "Quillet/Macros/MacroType.h"

#include <QObject>
#include <QString>
#include <optional>

namespace Quillet {

// What every macro editor shares: a working copy of one macro string, taken up from the
// shared sheet state and changed one argument at a time. Reading a macro string sets the
// editor's fields and writes nothing; only the user's changes write into the copy. Nothing
// reaches a snippet until a command bar saves. Main thread.
class MacroEditorModel : public QObject {
    Q_OBJECT
public:
    MacroEditorModel(MacroType type, MacroEditorServices services, QObject* parent = nullptr);

    MacroType macroType() const { return m_type; }
    const MacroEditorServices& services() const { return m_services; }
    const QString& macroString() const { return m_macroString; }
    // Records the string as the one the editing started from, then reads it.
    void takeUp(const QString& macroString);
    // Takes up the shared state's macro string now and each time it changes to another one.
    void follow();

    // The copy differs from the string the editing started from (or there is none).
    bool macroHasChanged() const;
    // The editor's own judgement on top: what it shows can be saved.
    virtual bool canSave() const { return true; }

signals:
    void changed();

protected:
    virtual void readMacroStringFields(const QString& macroString) = 0;
    // Sets one argument of the copy (escaped) and tells the views.
    void writeAttribute(const QString& key, const QString& value);
    void setMacroStringQuietly(const QString& macroString) { m_macroString = macroString; }
    std::optional<QString> attribute(const QString& key) const;

private:
    MacroType m_type;
    MacroEditorServices m_services;
    QString m_macroString;
};

} // namespace Quillet
