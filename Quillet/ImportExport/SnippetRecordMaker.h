#pragma once

#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Text/AttributedString.h"
#include "Quillet/Library/SnippetImportService.h"

namespace Quillet {

class PersistenceController;

// Makes one snippet of the library from one import record: the title from "title", "label"
// (a custom title) or "Label"; the type from "formatted"; the abbreviation from "abbreviation"
// or "Abbreviation" when it passes the library's check; the content from the first of "text",
// "RTFD", "htmlText", "Plain Text" and "plainText" that reads. Main thread.
class SnippetRecordMaker {
public:
    SnippetRecordMaker(PersistenceController& persistence, Platform::ManagedObjectContext& context,
                       bool importAsPlainText);

    // The new snippet, put into `folder`; null when none could be inserted. Dropped
    // abbreviations are told in the report.
    JtSnippet* make(const Platform::PropertyList& record, JtCategory* folder, SnippetImportReport& report);

    // Text-field and options macros take the default (and the options) that the library's
    // macros of the same label have, so that an imported macro joins its label.
    static Platform::AttributedString alignedLabeledMacros(Platform::AttributedString text);

private:
    void setTitle(JtSnippet& snippet, const Platform::PropertyList& record);
    void setAbbreviation(JtSnippet& snippet, const Platform::PropertyList& record, SnippetImportReport& report);
    void setContent(JtSnippet& snippet, const Platform::PropertyList& record);
    bool setRichText(JtSnippet& snippet, const QByteArray& data);
    bool setRtfd(JtSnippet& snippet, const QByteArray& data);
    bool setHtml(JtSnippet& snippet, const QString& html);

    PersistenceController& m_persistence;
    Platform::ManagedObjectContext& m_context;
    bool m_plainText;
};

} // namespace Quillet
