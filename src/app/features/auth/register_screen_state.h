#pragma once

#include "features/auth/auth_screen_state.h"

namespace corvella {

// The register screen's state: phone, nickname, password and code on one page. Unlike the
// login screen it trims the password and accepts a code of any length, and it goes to the
// chats itself once the registration has logged the user in.
class RegisterScreenState : public AuthScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phoneInput READ phoneInput WRITE setPhoneInput NOTIFY phoneInputChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY nicknameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
public:
    explicit RegisterScreenState(QObject *parent = nullptr);

    QString phoneInput() const { return m_phoneInput; }
    void setPhoneInput(const QString &text);
    QString nickname() const { return m_nickname; }
    void setNickname(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);

    QString phone() const;

    Q_INVOKABLE void register_(); // `register` is a C++ keyword
    Q_INVOKABLE void goToLogin();

    InputCheck registerCheck() const;

Q_SIGNALS:
    void phoneInputChanged();
    void nicknameChanged();
    void passwordChanged();

protected:
    QString codeRequestPhone() const override { return m_phoneInput; }
    QString codePurpose() const override { return QStringLiteral("register"); }
    void reactTo(const AuthState &state) override;

private:
    QString m_phoneInput;
    QString m_nickname;
    QString m_password;
};

} // namespace corvella
