#pragma once

// The real sign-in stack against the scriptable TLS test server: SecureStorage over memory,
// ApiClient, AuthBloc, and the transient messages a screen reports to.

#include "core/network/api_client.h"
#include "core/settings.h"
#include "core/storage/memory_backend.h"
#include "core/storage/secure_storage.h"
#include "core/ui/transient_messages.h"
#include "features/auth/auth_bloc.h"
#include "test_server.h"

#include <QTest>

#include <memory>

struct SignInFixture {
    corvella::server::TestServer server;
    corvella::SecureStorage storage{std::make_unique<corvella::MemoryBackend>()};
    std::unique_ptr<corvella::ApiClient> api;
    std::unique_ptr<corvella::AuthBloc> bloc;
    corvella::TransientMessages messages{std::chrono::seconds(4)};

    SignInFixture()
    {
        const QString error = corvella::trustExtraCaFile(server.caFile());
        if (!error.isEmpty()) {
            qFatal("cannot trust the test CA: %s", qPrintable(error));
        }
        api = std::make_unique<corvella::ApiClient>(
            storage, QStringLiteral("https://") + server.host() + QStringLiteral("/api/v1"));
        bloc = std::make_unique<corvella::AuthBloc>(*api, storage);
    }

    // A handler may still wait for the server when a test ends: closed first, it finds itself
    // closed when the aborted request resumes it, and only then does the bloc go.
    ~SignInFixture()
    {
        bloc->close();
        api.reset();
        QTest::qWait(20);
        bloc.reset();
    }

    QList<corvella::server::RecordedRequest> requestsTo(const QString &path) const
    {
        QList<corvella::server::RecordedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.path() == path) {
                found << request;
            }
        }
        return found;
    }
};
