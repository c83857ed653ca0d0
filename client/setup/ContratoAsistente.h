#pragma once

#include <QString>

// The contract text of the first-run wizard: the built-in one, and the one
// the maker's web host serves for this version of the program. The host is
// key ServidorWeb of section GUI of the template master.ini beside the
// program ("local": the embedded service); without that key nothing is
// asked.
class ContratoAsistente
{
public:
    explicit ContratoAsistente(const QString &carpetaProgramas);

    static QString TextoIncorporado();
    // The path asked for: "contratos/salvix.php?ver=" + `version`.
    static QString Ruta(const QString &version);

    // The served text, or "" when none could be had (no host, no answer, an
    // error status, more than 1 MiB, a body of blanks only). Never raises.
    QString Descargar(const QString &version) const;

    QString Servidor() const;
    int TiempoEspera() const { return m_tiempoEspera; }
    void setTiempoEspera(int milisegundos) { m_tiempoEspera = milisegundos; }

private:
    QString m_carpetaProgramas;
    int m_tiempoEspera = 15000;
};
