#pragma once

#include "core/ui/transient_messages.h"
#include "features/auth/auth_bloc.h"
#include "features/auth/code_countdown.h"
#include "router.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <variant>

namespace corvella {

// What a form check decided: the message to show (nothing is sent), or the event to send.
using InputCheck = std::variant<QString, AuthEvent>;

// What the login and register screens share: the hand-in of AuthBloc, the router and the
// transient messages; the code request with its countdown; the code dialog; the busy flag of
// the main button; and the reaction to states as AuthBloc publishes them.
class AuthScreenState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(corvella::AuthBloc *authBloc READ authBloc WRITE setAuthBloc NOTIFY authBlocChanged)
    Q_PROPERTY(corvella::AppRouter *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(corvella::TransientMessages *messages READ messages WRITE setMessages NOTIFY
                   messagesChanged)
    // Milliseconds per countdown second; the real second unless a test or preview says otherwise.
    Q_PROPERTY(int countdownTick READ countdownTick WRITE setCountdownTick NOTIFY
                   countdownTickChanged)
    Q_PROPERTY(corvella::CodeCountdown *countdown READ countdown CONSTANT)
    // True while AuthBloc's current state is AuthLoading: the main button spins and is disabled.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword WRITE setObscurePassword NOTIFY
                   obscurePasswordChanged)
    Q_PROPERTY(bool codeDialogOpen READ codeDialogOpen NOTIFY codeDialogChanged)
    Q_PROPERTY(QString dialogCode READ dialogCode NOTIFY codeDialogChanged)
public:
    static QString invalidPhoneMessage() { return QStringLiteral("请输入正确的手机号"); }
    static QString missingPasswordMessage() { return QStringLiteral("请输入密码"); }

    explicit AuthScreenState(QObject *parent = nullptr);

    AuthBloc *authBloc() const { return m_authBloc; }
    void setAuthBloc(AuthBloc *bloc);
    AppRouter *router() const { return m_router; }
    void setRouter(AppRouter *router);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);
    int countdownTick() const;
    void setCountdownTick(int milliseconds);
    CodeCountdown *countdown() { return &m_countdown; }
    bool loading() const { return m_loading; }
    QString code() const { return m_code; }
    void setCode(const QString &code);
    bool obscurePassword() const { return m_obscurePassword; }
    void setObscurePassword(bool obscure);
    bool codeDialogOpen() const { return m_codeDialogOpen; }
    QString dialogCode() const { return m_dialogCode; }

    // The code request button.
    Q_INVOKABLE void sendCode();
    InputCheck sendCodeCheck() const;

    Q_INVOKABLE void showError(const QString &text);
    Q_INVOKABLE void showCodeDialog(const QString &code);
    // The dialog's only action: put the shown code into the code field and close.
    Q_INVOKABLE void fillCodeAndCloseDialog();

Q_SIGNALS:
    void authBlocChanged();
    void routerChanged();
    void messagesChanged();
    void countdownTickChanged();
    void loadingChanged();
    void codeChanged();
    void obscurePasswordChanged();
    void codeDialogChanged();

protected:
    // The phone field the code is requested for, and what it is requested for.
    virtual QString codeRequestPhone() const = 0;
    virtual QString codePurpose() const = 0;
    // Each published state after the common bookkeeping; the default shows the code dialog for
    // a sent code and the red message for a failure.
    virtual void reactTo(const AuthState &state);
    // Sends a checked event, or shows the check's message. True when an event went out.
    bool dispatch(const InputCheck &check);

private:
    void onPublished();
    void updateLoading();

    QPointer<AuthBloc> m_authBloc;
    QPointer<AppRouter> m_router;
    QPointer<TransientMessages> m_messages;
    QMetaObject::Connection m_blocConnection;
    CodeCountdown m_countdown;
    bool m_loading = false;
    QString m_code;
    bool m_obscurePassword = true;
    bool m_codeDialogOpen = false;
    QString m_dialogCode;
};

} // namespace corvella
