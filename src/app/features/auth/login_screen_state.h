#pragma once

#include "features/auth/auth_screen_state.h"

namespace corvella {

// The login screen's state: two tabs (code, password), each with its own phone field, the
// code request with its countdown, and both login actions. It never navigates after a login:
// the login-state listener leaves this screen when AuthSuccess is published.
class LoginScreenState : public AuthScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString codeTabPhone READ codeTabPhone WRITE setCodeTabPhone NOTIFY
                   codeTabPhoneChanged)
    Q_PROPERTY(QString passwordTabPhone READ passwordTabPhone WRITE setPasswordTabPhone NOTIFY
                   passwordTabPhoneChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
public:
    static constexpr int kCodeTab = 0;
    static constexpr int kPasswordTab = 1;
    static constexpr qsizetype kMinCodeLength = 4;

    explicit LoginScreenState(QObject *parent = nullptr);

    int tab() const { return m_tab; }
    void setTab(int tab);
    QString codeTabPhone() const { return m_codeTabPhone; }
    void setCodeTabPhone(const QString &text);
    QString passwordTabPhone() const { return m_passwordTabPhone; }
    void setPasswordTabPhone(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);

    // The normalised numbers of the two tabs.
    QString phone() const;
    QString phone2() const;

    Q_INVOKABLE void loginWithCode();
    Q_INVOKABLE void loginWithPassword();
    Q_INVOKABLE void goToRegister();

    InputCheck codeLoginCheck() const;
    InputCheck passwordLoginCheck() const;

Q_SIGNALS:
    void tabChanged();
    void codeTabPhoneChanged();
    void passwordTabPhoneChanged();
    void passwordChanged();

protected:
    QString codeRequestPhone() const override { return m_codeTabPhone; }
    QString codePurpose() const override { return QStringLiteral("login"); }

private:
    int m_tab = kCodeTab;
    QString m_codeTabPhone;
    QString m_passwordTabPhone;
    QString m_password;
};

} // namespace corvella
