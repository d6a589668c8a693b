#include "MacroEditorBaseView.h"

#include "DateMacroEditorView.h"
#include "MacroEditorCommands.h"
#include "MacroEditorStyle.h"
#include "MacroEditorViews.h"
#include "OptionsMacroEditorView.h"
#include "Platform/Symbols/Symbols.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Navigation/SheetsModel2.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace Quillet {

namespace {


// The type's symbol, drawn again in the text colour whenever the palette or screen changes.
class SymbolLabel : public QLabel {
public:
    SymbolLabel(const QString& symbol, QWidget* parent) : QLabel(parent), m_symbol(symbol) { redraw(); }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            redraw();
    }
    void showEvent(QShowEvent* event) override
    {
        redraw();
        QLabel::showEvent(event);
    }

private:
    void redraw() { setPixmap(symbolPixmap(m_symbol, *this)); }
    QString m_symbol;
};

QWidget* makeHeader(MacroType type, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(11, 11, 11, 0);
    layout->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new SymbolLabel(symbolName(type), header);
    titleRow->addWidget(icon);
    auto* title = new QLabel(Quillet::title(type), header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setObjectName(QStringLiteral("macroEditorTitle"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    layout->addLayout(titleRow);
    auto* description = new SecondaryLabel(helpText(type), header);
    description->setObjectName(QStringLiteral("macroEditorDescription"));
    layout->addWidget(description);
    header->setAccessibleName(Quillet::title(type));
    header->setAccessibleDescription(helpText(type));
    return header;
}

} // namespace

int MacroEditorBaseView::minimumEditorHeight(MacroType type)
{
    switch (type) {
    case MacroType::textField: return 300;
    case MacroType::options:
    case MacroType::date: return 450;
    default: return 0;
    }
}

MacroEditorBaseView::MacroEditorBaseView(MacroEditorServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setAccessibleName(tr("Macro Editor"));
    m_stack = new QStackedLayout(this);
    m_placeholder = makePlaceholder();
    m_stack->addWidget(m_placeholder);
    connect(&m_services.sheets, &SheetsModel2::macroStringBeingEditedChanged, this, &MacroEditorBaseView::showMacro);
    showMacro();
}

QWidget* MacroEditorBaseView::makePlaceholder()
{
    auto* placeholder = new QWidget(this);
    auto* layout = new QVBoxLayout(placeholder);
    layout->addStretch();
    auto* title = new SecondaryLabel(tr("No macro selected"), placeholder);
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    title->setFont(large);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* explanation = new SecondaryLabel(tr("You can assign labels to macros used within your snippets. This "
                                              "practice will improve their recognizability and allow you to edit "
                                              "them across multiple snippets."),
                                           placeholder);
    QFont medium = explanation->font();
    medium.setPointSizeF(title->font().pointSizeF() * 0.75);
    explanation->setFont(medium);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setMaximumWidth(500);
    layout->addWidget(explanation, 0, Qt::AlignHCenter);
    layout->addStretch();
    placeholder->setAccessibleName(title->text());
    return placeholder;
}

void MacroEditorBaseView::showMacro()
{
    const std::optional<QString>& macroString = m_services.sheets.macroStringBeingEdited();
    const std::optional<MacroType> type =
        macroString ? m_services.interpreter.macroType(*macroString) : std::nullopt;
    if (type == m_shownType && (m_column || !type))
        return;
    delete m_column;
    m_column = nullptr;
    m_editor = nullptr;
    m_shownType = type;
    if (!type) {
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    m_column = makeColumn(*type);
    m_stack->addWidget(m_column);
    m_stack->setCurrentWidget(m_column);
}

QWidget* MacroEditorBaseView::makeColumn(MacroType type)
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader(type, column));
    layout->addSpacing(10);
    layout->addWidget(makeDivider(column));
    m_editor = makeEditor(type);
    if (m_editor) {
        m_editor->setParent(column);
        m_editor->setMinimumHeight(minimumEditorHeight(type));
        layout->addWidget(m_editor, 1);
    } else {
        layout->addStretch();
    }
    return column;
}

QWidget* MacroEditorBaseView::makeEditor(MacroType type)
{
    switch (type) {
    case MacroType::textField: return new TextFieldMacroEditorView(m_services);
    case MacroType::clipboard: return new ClipboardMacroEditorView(m_services);
    case MacroType::snippet: return new SnippetMacroEditorView(m_services);
    case MacroType::key: return new KeyMacroEditorView(m_services);
    case MacroType::options: return new OptionsMacroEditorView(m_services);
    case MacroType::date: return new DateMacroEditorView(m_services);
    case MacroType::cursor: return nullptr;
    }
    return nullptr;
}

MacroEditorSheet::MacroEditorSheet(MacroEditorServices services, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Macro Editor"));
    setAccessibleName(tr("Macro Editor"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(500);
    setMaximumWidth(600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new MacroEditorBaseView(services, this);
    layout->addWidget(m_frame);
    connect(this, &QDialog::finished, this, [services] { MacroEditorCommands::cancel(services); });
}

} // namespace Quillet
