#pragma once

#include <QTextDocument>

namespace Platform {

// The text document behind an attributed string. It loads no resource of its own: no local
// file and nothing remote, whatever a text names; images come from attachments only.
class AttributedTextDocument final : public QTextDocument {
    Q_OBJECT
public:
    explicit AttributedTextDocument(QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace Platform
