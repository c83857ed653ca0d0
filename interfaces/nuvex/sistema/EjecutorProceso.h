#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace nuvex {

// Runs an outside program, never through a shell: the program gets its
// arguments as a list, so blanks, quotes, "$" or ";" inside them reach it
// intact and start nothing else.
//
// The command is either Programa with Argumentos, or, when Programa is empty,
// LineaComando split as QProcess::splitCommand splits it (blanks separate,
// double quotes group, three double quotes stand for one). A program named
// without a folder is looked for in CarpetaTrabajo, never in the search
// path; when that file does not exist and the name ends in ".exe", the same
// name without the suffix is taken, which is how the programs are named here.
//
// Ejecutar and EjecutarYEsperar run the program to its end on the calling
// thread: each line of its error output raises StdErrNL (checked every
// Intervalo milliseconds), its end raises Final with its exit code, and
// CodigoSalida, Salida and SalidaErrores hold what it left. They answer false,
// with the reason in TextoError, when it could not start or did not end by
// itself; neither raises. With a TiempoLimite a program still running when it
// has passed is killed, and the run answers false.
class EjecutorProceso : public QObject
{
    Q_OBJECT
public:
    QString LineaComando() const { return m_lineaComando; }
    void setLineaComando(const QString &valor) { m_lineaComando = valor; }
    QString Programa() const { return m_programa; }
    void setPrograma(const QString &valor) { m_programa = valor; }
    QStringList Argumentos() const { return m_argumentos; }
    void setArgumentos(const QStringList &valor) { m_argumentos = valor; }
    QString CarpetaTrabajo() const { return m_carpetaTrabajo; }
    void setCarpetaTrabajo(const QString &valor) { m_carpetaTrabajo = valor; }
    // Milliseconds between two looks at the running program (at least 10).
    int Intervalo() const { return m_intervalo; }
    void setIntervalo(int valor) { m_intervalo = valor; }
    // Milliseconds a run to its end may take; below 0 (the default) no limit.
    int TiempoLimite() const { return m_tiempoLimite; }
    void setTiempoLimite(int valor) { m_tiempoLimite = valor; }

    // Starts the program without waiting: "" when it started, else why not.
    QString Lanzar();
    bool EjecutarYEsperar();
    bool Ejecutar() { return EjecutarYEsperar(); }

    int CodigoSalida() const { return m_codigoSalida; }
    QByteArray Salida() const { return m_salida; }
    QByteArray SalidaErrores() const { return m_salidaErrores; }
    QString TextoError() const { return m_textoError; }

signals:
    void Final(int codigoSalida);
    void StdErrNL(const QString &linea);

private:
    // False, with TextoError, when the command names no program that can run.
    bool Resolver(QString &programa, QStringList &argumentos);

    QString m_lineaComando;
    QString m_programa;
    QStringList m_argumentos;
    QString m_carpetaTrabajo;
    int m_intervalo = 100;
    int m_tiempoLimite = -1;
    int m_codigoSalida = -1;
    QByteArray m_salida;
    QByteArray m_salidaErrores;
    QString m_textoError;
};

using EjecutorProcesoPtr = std::shared_ptr<EjecutorProceso>;

} // namespace nuvex
