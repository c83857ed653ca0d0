#pragma once

#include <QByteArray>
#include <QString>

namespace prueba {

// A self-signed certificate for 127.0.0.1 (and "localhost") made with
// OpenSSL for one test run: the PEM files for the server and the certificate
// for the client to trust.
struct CertificadoPrueba
{
    QByteArray certificadoPem;
    QString rutaCertificado;
    QString rutaClave;

    // Writes both files into `carpeta`; empty fields when OpenSSL fails.
    static CertificadoPrueba Crear(const QString &carpeta);
};

} // namespace prueba
