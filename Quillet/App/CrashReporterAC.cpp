/*
 * Takes crash reports from a folder through one consent window and then uploads, saves or removes
 * them. The window's finished signal leads to userConfirmed, which either starts all uploads or
 * ends each report as not sent. Both ways meet in reportEnded, which saves an unsent report and
 * deletes the original only once it was sent or saved. The pending list first holds the reports
 * that await an answer and later the uploads still running; the description stays set until the
 * last of them has ended.
 */
#include "CrashReporterAC.h"

#include "CrashReporterView.h"
#include "Platform/CrashReports/CrashHandler.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Quillet {

namespace {

// In bytes: a longer report is cut after its first 1,048,576 bytes, both for sending and for
// saving.
constexpr qint64 largestReport = 1024 * 1024;

QByteArray readReport(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(largestReport) : QByteArray();
}

QHttpPart textPart(const QString& fileName, const QByteArray& bytes)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%1\"").arg(fileName));
    part.setBody(bytes);
    return part;
}

} // namespace

CrashReporterAC::CrashReporterAC(Services services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
}

// The window has no parent to delete it. It must go before the model it refers to, and members are
// destroyed only after this body has run.
CrashReporterAC::~CrashReporterAC() { delete m_window; }

bool CrashReporterAC::startCrashReporting()
{
    m_pending = Platform::CrashHandler::pendingReports(m_services.folder);
    if (m_pending.isEmpty())
        return false;
    // The window and its model are made once and shown again later. Should the window be gone, the
    // QPointer is null and both are made anew.
    if (!m_window) {
        const QString appName =
            QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName() : QApplication::applicationDisplayName();
        m_model = std::make_unique<CrashReporterModel>(m_services.defaults, appName, CrashReporterModel::systemFullName());
        m_window = new CrashReporterView(*m_model);
        connect(m_window, &QDialog::finished, this, [this](int result) {
            userConfirmed(result == QDialog::Accepted, m_window->attachmentText());
        });
    }
    m_window->present();
    return true;
}

void CrashReporterAC::userConfirmed(bool send, const QString& attachmentText)
{
    // Empties the list before any upload starts, because upload() fills it again with the requests
    // under way.
    const QStringList reports = std::exchange(m_pending, {});
    if (!send) {
        for (const QString& report : reports)
            QFile::remove(report);
        emit finished();
        return;
    }
    m_description = attachmentText;
    const bool canSend = m_services.endpoint.isValid() && m_services.endpoint.scheme() == QLatin1String("https");
    if (canSend) {
        for (const QString& report : reports)
            upload(report);
        return;
    }
    // Without a usable https address each report counts as not sent, which makes reportEnded save
    // it.
    for (const QString& report : reports)
        reportEnded(report, false);
    m_description.reset();
    emit finished();
}

void CrashReporterAC::upload(const QString& report)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    auto* parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The report is read into memory here, so the request does not depend on the file afterwards.
    parts->append(textPart(QFileInfo(report).fileName(), readReport(report)));
    parts->append(textPart(CrashReporterModel::attachmentFileName, m_description.value_or(QString()).toUtf8()));
    QNetworkRequest request(m_services.endpoint);
    // Follows redirects, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // In milliseconds: a transfer that stalls for a minute is aborted and then handled like any
    // other failed upload.
    request.setTransferTimeout(60'000);
    QNetworkReply* reply = m_network->post(request, parts);
    // The parts must live until the request is done, so the reply owns them and deletes them with
    // itself.
    parts->setParent(reply);
    // Replies finish later, from the event loop, so every report is listed before the first one is
    // taken off. With three reports, finished() comes after the third reply.
    m_pending.append(report);
    connect(reply, &QNetworkReply::finished, this, [this, reply, report] {
        reply->deleteLater();
        m_pending.removeAll(report);
        if (reply->error() != QNetworkReply::NoError)
            Platform::Log::write(QStringLiteral("WARNING: #crsh5nd - The crash report could not be sent: ")
                                 + reply->errorString());
        // Must come before the description is reset, because saving an unsent report writes that
        // description next to it.
        reportEnded(report, reply->error() == QNetworkReply::NoError);
        // The description went with the reports of this crash; a later one asks again.
        if (m_pending.isEmpty()) {
            m_description.reset();
            emit finished();
        }
    });
}

void CrashReporterAC::reportEnded(const QString& report, bool sent)
{
    // A report that could not be sent is kept for the user instead.
    if (!sent) {
        const QString saved = saveReport(m_services.folder, QString::fromUtf8(readReport(report)),
                                         m_description.value_or(QString()));
        if (saved.isEmpty())
            return; // left in place: offered again at the next start
        if (m_services.saved)
            m_services.saved(saved);
    }
    QFile::remove(report);
}

// Returns the new folder's path, or an empty text when nothing was kept.
QString CrashReporterAC::saveReport(const QString& folder, const QString& report, const QString& attachmentText)
{
    const QString savedRoot = QDir(folder).filePath(QStringLiteral("saved"));
    if (!Platform::Paths::ensurePrivateFolder(savedRoot))
        return {};
    QString target;
    // The empty target forces a first pass. Reports saved within the same second get " (1)", "
    // (2)" and so on after the first, so no earlier folder is reused.
    for (int i = 0; target.isEmpty() || QFileInfo::exists(target); ++i)
        target = QDir(savedRoot).filePath(QStringLiteral("Quillet crash report %1%2")
                                              .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")),
                                                   i ? QStringLiteral(" (%1)").arg(i) : QString()));
    if (!QDir().mkpath(target))
        return {};
    const auto write = [&target](const QString& name, const QByteArray& bytes) {
        QFile file(QDir(target).filePath(name));
        // A short write, as on a full disk, counts as a failure too.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (!write(QStringLiteral("crash.txt"), report.toUtf8())
        || !write(CrashReporterModel::attachmentFileName, attachmentText.toUtf8())) {
        // Both files or none: the caller keeps the original report when this fails, so a
        // half-filled folder would only duplicate it.
        QDir(target).removeRecursively();
        return {};
    }
    return target;
}

} // namespace Quillet
