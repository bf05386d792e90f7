#include "core/storage/keychain_backend.h"

#include "core/log.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace corvella {

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobT>
using JobPtr = std::unique_ptr<JobT, JobDeleter>;

// QtKeychain reports every Linux-side breakage as OtherError with a technical text; say what it
// means for the user and keep the technical cause for the log line.
[[noreturn]] void fail(const char *operation, const QString &key, const QKeychain::Job &job)
{
    const QString cause = job.errorString();
    log::line(QStringLiteral("[STORE] %1 %2 failed: %3").arg(QLatin1String(operation), key, cause));
    QString words;
    switch (job.error()) {
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        words = QStringLiteral("access to the system's protected store was denied");
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        words = QStringLiteral("no protected store (keyring) is available on this system");
        break;
    default:
        words = QStringLiteral("the system's protected store (keyring) is unavailable or locked");
        break;
    }
    // The technical cause stays in the log line: its digits and words (a bus path, a user
    // number) could otherwise be mistaken for a server answer by whoever reads the text.
    throw StorageError(words.toStdString());
}

template <typename JobT>
QCoro::Task<> run(JobT &job)
{
    job.setAutoDelete(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

} // namespace

KeychainBackend::KeychainBackend(QString service, QString profile)
    : m_service(std::move(service)), m_profile(std::move(profile))
{
}

QString KeychainBackend::entryName(const QString &key) const
{
    return m_profile.isEmpty() ? key : m_profile + QLatin1Char('/') + key;
}

QCoro::Task<std::optional<QString>> KeychainBackend::read(QString key)
{
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(entryName(key));
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        fail("read", key, *job);
    }
    co_return job->textData();
}

QCoro::Task<> KeychainBackend::write(QString key, QString value)
{
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(entryName(key));
    job->setTextData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError) {
        fail("write", key, *job);
    }
}

QCoro::Task<> KeychainBackend::remove(QString key)
{
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(entryName(key));
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail("delete", key, *job);
    }
}

} // namespace corvella
