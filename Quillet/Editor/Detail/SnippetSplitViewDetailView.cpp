/*
 * Switches the detail column between two title pages, an images page and a page with the editor
 * and its preview side by side. refresh() is the hub: it commits typed text, asks the selection
 * callback, re-aims the snippet signals through watch(), lets SnippetDetailModel choose a state
 * for place(), then feeds the parts. Selection, preference, type and width changes lead there,
 * while a snippet's objectWillChange goes straight to showPreviewText(). The preview is built on
 * first need and then kept.
 */
#include "SnippetSplitViewDetailView.h"

#include "Quillet/Editor/Images/SnippetImageFiles.h"
#include "Quillet/Editor/Images/SnippetImagesView.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Editor/Text/SnippetEditorTextCoordinator.h"
#include "Quillet/FillIn/SnippetMacroReplacementAndPreviewModel.h"
#include "Quillet/FillIn/SnippetMacroReplacementAndPreviewWidget.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Macros/SubstitutionHelper.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Quillet {

using Shown = SnippetDetailModel::Shown;

// The coordinator gets the member m_selection because the parameter has been moved from by then,
// which relies on m_selection being declared before m_coordinator. The callback already runs
// inside this constructor, through the closing refresh(), so it must be callable as soon as it is
// passed in.
SnippetSplitViewDetailView::SnippetSplitViewDetailView(JtSnippetEditorTextPanel& editor,
                                                       SettingsController& settings, Selection selection,
                                                       Copy copy, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_settings(settings), m_selection(std::move(selection)),
      m_copy(std::move(copy)),
      m_coordinator(std::make_unique<SnippetEditorTextCoordinator>(editor.view(), m_selection)),
      m_imageFiles(std::make_unique<SnippetImageFiles>())
{
    setAccessibleName(tr("Snippet detail"));
    // The text view draws no background of its own; the column gives it the control colour.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    m_noSnippet = makeTitle(m_pages);
    m_noSnippet->setText(SnippetDetailModel::noSnippetText());
    m_count = makeTitle(m_pages);
    m_images = new SnippetImagesView(*m_imageFiles, m_pages);
    m_pages->addWidget(m_images);

    m_single = new QWidget(m_pages);
    auto* row = new QHBoxLayout(m_single);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_editorSlot = new QWidget(m_single);
    m_editorSlot->setMinimumWidth(SnippetDetailModel::editorMinimumWidth);
    auto* editorLayout = new QVBoxLayout(m_editorSlot);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the editor the width that the divider and the preview leave over: in an 800
    // pixel column with the 300 pixel preview, just under 500.
    row->addWidget(m_editorSlot, 1);
    auto* divider = new QFrame(m_single);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_divider = divider;
    row->addWidget(m_divider);
    m_previewSlot = new QWidget(m_single);
    m_previewSlot->setAccessibleName(tr("Preview"));
    auto* previewLayout = new QVBoxLayout(m_previewSlot);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_previewSlot);
    m_pages->addWidget(m_single);

    connect(&editor.view(), &QTextEdit::textChanged, m_coordinator.get(),
            &SnippetEditorTextCoordinator::textDidChange);
    connect(&settings, &SettingsController::preferenceChanged, this, [this](const QString& key) {
        if (key == QLatin1String("ShowMacroReplacementPreviewInSnippetEditor") ||
            key == QLatin1String("ShowPreviewNextToEditorText"))
            refresh();
    });
    refresh();
}

// A panel still parented here is detached, or QWidget's destructor would delete it with the other
// children. If it has been moved elsewhere since, it is left alone.
SnippetSplitViewDetailView::~SnippetSplitViewDetailView()
{
    // Left to QWidget's destructor, this child would be deleted after m_imageFiles, since members
    // are destroyed before the base class.
    delete m_images; // before the files it hands out
    // The shared editor outlives this column.
    if (m_editor.parentWidget() == m_editorSlot)
        m_editor.setParent(nullptr);
}

// Needs m_pages to exist, since the label becomes one of its pages whatever parent is passed. The
// factor 1.6 turns a 10 point font into 16 points.
QLabel* SnippetSplitViewDetailView::makeTitle(QWidget* page)
{
    auto* label = new QLabel(page);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    m_pages->addWidget(label);
    return label;
}

void SnippetSplitViewDetailView::watch(JtSnippet* snippet)
{
    // The connections stay for an unchanged snippet, so repeated refreshes do not pile up
    // duplicates. m_snippet is a QPointer and turns null when its snippet is destroyed, so a new
    // object at a reused address is not mistaken for the old one.
    if (snippet == m_snippet)
        return;
    disconnect(m_snippetWatch);
    disconnect(m_typeWatch);
    m_snippet = snippet;
    if (!snippet)
        return;
    // The editor's coordinator watches the text itself; here the preview follows it, and a
    // change of type switches the column at once.
    m_snippetWatch =
        connect(snippet, &JtSnippet::objectWillChange, this, &SnippetSplitViewDetailView::showPreviewText);
    m_typeWatch = connect(snippet, &Platform::ManagedObject::didChange, this, [this](const QString& key) {
        if (key == QLatin1String("formatted"))
            refresh();
    });
}

void SnippetSplitViewDetailView::refresh()
{
    // What was typed goes into its snippet before the column shows anything else.
    m_coordinator->commitPendingEdit();
    const QList<JtSnippet*> selected = m_selection ? m_selection() : QList<JtSnippet*>{};
    JtSnippet* snippet = selected.size() == 1 ? selected.front() : nullptr;
    watch(snippet);
    const Shown shown =
        SnippetDetailModel::shown({selected.size(), snippet ? snippet->formatted() : SnippetType::plainText,
                                   m_settings.showMacroReplacementPreviewInSnippetEditor(),
                                   m_settings.showPreviewNextToEditorText(), width()});
    if (shown == Shown::count)
        m_count->setText(SnippetDetailModel::countText(selected.size()));
    place(shown);
    if (shown == Shown::editor || shown == Shown::editorAndPreview)
        m_coordinator->show(snippet);
    m_images->setSnippet(shown == Shown::images ? snippet : nullptr);
    // Comes after place(), which may just have built the preview and decides whether its slot is
    // visible; showPreviewText() tests both.
    showPreviewText();
}

void SnippetSplitViewDetailView::place(Shown shown)
{
    m_shown = shown;
    switch (shown) {
    case Shown::noSnippet:
        m_pages->setCurrentWidget(m_noSnippet);
        return;
    case Shown::count:
        m_pages->setCurrentWidget(m_count);
        return;
    case Shown::images:
        m_pages->setCurrentWidget(m_images);
        return;
    case Shown::editor:
    case Shown::editorAndPreview:
    case Shown::previewAlone:
        break;
    }
    const bool editor = shown != Shown::previewAlone;
    const bool preview = shown != Shown::editor;
    // The panel may have been moved elsewhere since the last call. Adding it to the layout
    // reparents it, and Qt hides a reparented widget, hence the show().
    if (editor && m_editor.parentWidget() != m_editorSlot) {
        m_editorSlot->layout()->addWidget(&m_editor);
        m_editor.show();
    }
    if (preview)
        ensurePreview();
    m_editorSlot->setVisible(editor);
    m_divider->setVisible(editor && preview);
    m_previewSlot->setVisible(preview);
    // setFixedWidth() sets minimum and maximum to 300, so the other branch lifts both limits;
    // otherwise a preview shown alone would stay 300 pixels wide in a wider column.
    if (editor && preview)
        m_previewSlot->setFixedWidth(SnippetDetailModel::previewWidth);
    else {
        m_previewSlot->setMinimumWidth(0);
        m_previewSlot->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_pages->setCurrentWidget(m_single);
}

// Does nothing once the preview exists, or without a snippet to take the first text from. Later
// texts reach the same model through showPreviewText().
void SnippetSplitViewDetailView::ensurePreview()
{
    if (m_preview || !m_snippet)
        return;
    SnippetMacroReplacementAndPreviewModel::Actions actions;
    actions.copy = m_copy;
    auto helper = std::make_unique<SubstitutionHelper>(m_snippet->attributedStringText(), true, nullptr);
    m_previewModel = std::make_unique<SnippetMacroReplacementAndPreviewModel>(std::move(helper), true,
                                                                              m_settings, std::move(actions));
    m_preview = new SnippetMacroReplacementAndPreviewWidget(*m_previewModel, m_previewSlot);
    m_previewSlot->layout()->addWidget(m_preview);
}

void SnippetSplitViewDetailView::showPreviewText()
{
    // isVisibleTo(this) looks no further up than the column, so it can hold before the window is
    // on screen, and it fails while another page is current. A skipped update is made up by the
    // refresh() that shows the slot again.
    if (!m_preview || !m_snippet || !m_previewSlot->isVisibleTo(this))
        return;
    m_previewModel->substitutionHelper().setSnippetMacroReplacementString(m_snippet->attributedStringText());
}

void SnippetSplitViewDetailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // width() already has the new value here, so refresh() chooses with it. Resizing in these two
    // states therefore commits pending typing as well.
    if (m_shown == Shown::editorAndPreview || m_shown == Shown::previewAlone)
        refresh();
}

} // namespace Quillet
