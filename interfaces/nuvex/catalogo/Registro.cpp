/*
 * Holds one log record, a header with its ordered entries, and moves it between memory, a database
 * and a tab-separated text. Guardar writes the header to table log and the entries to elog in one
 * transaction, and CargarPorId reads them back. Serializado and CargarDesdeTexto do the same for
 * the text form, which GuardarComoTexto puts in a file. Both loaders empty the object first and
 * fill it only once everything has been checked, so a failed load leaves it empty and never half
 * filled. PurgarPorIds removes stored records without needing an object.
 */
#include "nuvex/catalogo/Registro.h"

#include "dao/ErrorDao.h"
#include "dao/Recordset.h"
#include "nuvex/base/CampoCodificado.h"
#include "nuvex/base/Error.h"
#include "nuvex/base/MomentoTexto.h"

#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace nuvex {

namespace {

// Numbers of the errors this class raises (the automation numbers of the
// same failures).
constexpr int ErrorArgumento = 5;
constexpr int ErrorIndice = 9;
constexpr int ErrorDatos = 13;

const QString Crlf = QStringLiteral("\r\n");

// Drops the milliseconds: 10:20:30.750 becomes 10:20:30.000. An invalid moment comes back as it
// is.
QDateTime AlSegundo(const QDateTime &momento)
{
    return momento.isValid() ? momento.addMSecs(-momento.time().msec()) : momento;
}

QString TextoMomento(const QDateTime &momento)
{
    return MomentoTexto::Escribir(momento);
}

// Empty text: no moment. Anything else must be a moment.
std::optional<QDateTime> MomentoDeTexto(const QString &texto)
{
    // An invalid QDateTime inside a filled optional means "no moment", which callers accept; an
    // empty optional is the sign of bad text.
    if (texto.isEmpty())
        return QDateTime();
    return MomentoTexto::Leer(texto);
}

// Names the effective user of the process, and falls back on the environment when the system's
// user database gives no name.
QString NombreUsuario()
{
    std::vector<char> memoria(16384);
    passwd entrada {};
    passwd *resultado = nullptr;
    // A return of 0 with a null result means that the user has no entry, so both are tested. The
    // name points into `memoria` and has to be copied before that goes.
    if (getpwuid_r(geteuid(), &entrada, memoria.data(), memoria.size(), &resultado) == 0 && resultado
        && resultado->pw_name)
        return QString::fromLocal8Bit(resultado->pw_name);
    return qEnvironmentVariable("USER");
}

QString TextoDeColumna(const QVariant &valor)
{
    return valor.isNull() ? QString() : valor.toString();
}

// Runs `trabajo` inside one write transaction: all of it is stored, or,
// when anything fails, none of it.
template <typename Trabajo> void EnTransaccion(dao::Database &bd, Trabajo &&trabajo)
{
    // Stands outside the try: if the transaction cannot begin, there is nothing to roll back.
    bd.Ejecutar(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        trabajo();
        bd.Ejecutar(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            bd.Ejecutar(QStringLiteral("ROLLBACK"));
        } catch (const dao::ErrorDao &) {
            // The engine may have rolled back by itself already; the
            // failure that matters is the one rethrown below.
        }
        // Rethrown as it came, whatever its type; the callers turn only dao::ErrorDao into an
        // Error.
        throw;
    }
}

void Motivo(QString *destino, const QString &texto)
{
    if (destino)
        *destino = texto;
}

} // namespace

EntradaRegistroPtr Registro::Entradas(int indice) const
{
    // Entries are numbered from 1: with three of them, 1 to 3 are valid, and 0 or 4 throws.
    if (indice < 1 || indice > m_entradas.size())
        throw Error(ErrorIndice,
            QStringLiteral("El registro no tiene la entrada %1 (tiene %2)").arg(indice).arg(m_entradas.size()));
    return m_entradas.at(indice - 1);
}

// Refuses null, since saving and serializing dereference each entry without a test.
void Registro::AgregarEntrada(EntradaRegistroPtr entrada)
{
    if (!entrada)
        throw Error(ErrorArgumento, QStringLiteral("No se puede añadir una entrada vacía al registro"));
    m_entradas.append(std::move(entrada));
}

// Resets the record but not its database, so that it can be loaded or saved again.
void Registro::Vaciar()
{
    m_id = 0;
    m_codigo.clear();
    m_descripcion.clear();
    m_usuario.clear();
    m_equipo.clear();
    m_fechaHora = QDateTime();
    m_entradas.clear();
}

// Adds a new row each time, whatever id the object has: saving twice stores two records. The
// defaults filled in before the transaction stay in the object even when storing fails.
void Registro::Guardar()
{
    if (!m_bd)
        throw Error(ErrorArgumento, QStringLiteral("El registro no tiene base de datos donde guardarse"));
    if (!m_fechaHora.isValid())
        m_fechaHora = QDateTime::currentDateTime();
    m_fechaHora = AlSegundo(m_fechaHora);
    if (m_usuario.isEmpty())
        m_usuario = NombreUsuario();
    if (m_equipo.isEmpty())
        m_equipo = QSysInfo::machineHostName();
    // An entry without a moment takes the record's, which is why that one is settled first. The
    // entries are shared, so other holders see the change too.
    for (const EntradaRegistroPtr &entrada : std::as_const(m_entradas))
        entrada->setFechaHora(AlSegundo(entrada->FechaHora().isValid() ? entrada->FechaHora() : m_fechaHora));

    // Kept apart from m_id until the transaction has been committed, so that a failed save does
    // not leave the id of a row that was rolled back.
    qint64 id = 0;
    try {
        EnTransaccion(*m_bd, [&] {
            m_bd->Ejecutar(
                QStringLiteral(
                    "INSERT INTO log (codigo, descripcion, usuario, equipo, fecha_hora) VALUES (?, ?, ?, ?, ?)"),
                {m_codigo, m_descripcion, m_usuario, m_equipo, TextoMomento(m_fechaHora)});
            id = m_bd->UltimoId();
            // The stored order starts at 1, as Entradas counts, and CargarPorId sorts by it.
            for (int i = 0; i < m_entradas.size(); ++i) {
                const EntradaRegistro &e = *m_entradas.at(i);
                m_bd->Ejecutar(
                    QStringLiteral("INSERT INTO elog (id_log, orden, tipo, fecha_hora, texto) VALUES (?, ?, ?, ?, ?)"),
                    {id, i + 1, int(e.Tipo()), TextoMomento(e.FechaHora()), e.Texto()});
            }
        });
    } catch (const dao::ErrorDao &e) {
        throw Error(e.Numero(), QStringLiteral("No se pudo guardar el registro %1: %2").arg(m_codigo, e.Descripcion()));
    }
    m_id = id;
}

// Returns false when no record has this id, and throws when the database fails or holds values
// that do not fit. In each of these cases the object stays empty.
bool Registro::CargarPorId(qint64 id)
{
    Vaciar();
    if (!m_bd)
        throw Error(ErrorArgumento, QStringLiteral("El registro no tiene base de datos de donde cargarse"));

    std::unique_ptr<dao::Recordset> cabecera;
    std::unique_ptr<dao::Recordset> filas;
    try {
        cabecera = m_bd->AbrirRecordset(
            QStringLiteral("SELECT codigo, descripcion, usuario, equipo, fecha_hora FROM log WHERE id = ?"), {id});
        if (cabecera->Fin())
            return false;
        filas = m_bd->AbrirRecordset(
            QStringLiteral("SELECT tipo, fecha_hora, texto FROM elog WHERE id_log = ? ORDER BY orden, id"), {id});
    } catch (const dao::ErrorDao &e) {
        throw Error(e.Numero(), QStringLiteral("No se pudo leer el registro %1: %2").arg(id).arg(e.Descripcion()));
    }

    const auto fallo = [id](const QString &que) {
        return Error(
            ErrorDatos, QStringLiteral("El registro %1 de la base de datos no es válido: %2").arg(id).arg(que));
    };
    const auto momento = MomentoDeTexto(TextoDeColumna(cabecera->Campo(QStringLiteral("fecha_hora"))));
    if (!momento)
        throw fallo(QStringLiteral("su fecha no es una fecha"));
    QList<EntradaRegistroPtr> entradas;
    for (; !filas->Fin(); filas->MoverSiguiente()) {
        const QVariant tipo = filas->Campo(QStringLiteral("tipo"));
        // The column must hold a real integer: a text "5" is refused here, although toLongLong
        // would convert it.
        bool ok = tipo.typeId() == QMetaType::LongLong;
        const qlonglong valorTipo = tipo.toLongLong();
        // Checked before the cast to quint8, which would turn 256 into 0 without a word.
        if (!ok || valorTipo < 0 || valorTipo > 255)
            throw fallo(QStringLiteral("la entrada %1 tiene un tipo que no es un byte").arg(entradas.size() + 1));
        const auto momentoEntrada = MomentoDeTexto(TextoDeColumna(filas->Campo(QStringLiteral("fecha_hora"))));
        if (!momentoEntrada)
            throw fallo(QStringLiteral("la fecha de la entrada %1 no es una fecha").arg(entradas.size() + 1));
        entradas.append(std::make_shared<EntradaRegistro>(
            static_cast<quint8>(valorTipo), TextoDeColumna(filas->Campo(QStringLiteral("texto"))), *momentoEntrada));
    }

    // Nothing below this point rejects data, so the members are set together after all the checks.
    m_id = id;
    m_codigo = TextoDeColumna(cabecera->Campo(QStringLiteral("codigo")));
    m_descripcion = TextoDeColumna(cabecera->Campo(QStringLiteral("descripcion")));
    m_usuario = TextoDeColumna(cabecera->Campo(QStringLiteral("usuario")));
    m_equipo = TextoDeColumna(cabecera->Campo(QStringLiteral("equipo")));
    m_fechaHora = *momento;
    m_entradas = entradas;
    return true;
}

// Writes a header line of code, moment, user, machine and description, then one line per entry
// with type, moment and text. The id is not written, and no line end follows the last line.
QString Registro::Serializado() const
{
    const QChar tab(QLatin1Char('\t'));
    QStringList lineas = {QStringList {CampoCodificado::Codificar(m_codigo), TextoMomento(m_fechaHora),
        CampoCodificado::Codificar(m_usuario), CampoCodificado::Codificar(m_equipo),
        CampoCodificado::Codificar(m_descripcion)}
                              .join(tab)};
    for (const EntradaRegistroPtr &e : m_entradas) {
        lineas << QStringList {QString::number(e->Tipo()), TextoMomento(e->FechaHora()),
            CampoCodificado::Codificar(e->Texto())}
                      .join(tab);
    }
    return lineas.join(Crlf);
}

// Returns false with the reason in `motivo`, if given, when the text breaks the format; on success
// `motivo` is not touched.
bool Registro::CargarDesdeTexto(const QString &texto, QString *motivo)
{
    Vaciar();
    const auto rechazo = [&](const QString &por) {
        Vaciar();
        Motivo(motivo, QStringLiteral("El texto no es un registro: %1").arg(por));
        return false;
    };

    // The views point into `texto`, which outlives them; the fields are turned into strings of
    // their own further down.
    QList<QStringView> lineas;
    for (QStringView linea : QStringView(texto).split(QLatin1Char('\n'))) {
        // Removing one "\r" lets lines end in LF or CRLF alike.
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        lineas << linea;
    }
    // Drops the empty piece that a final line end leaves, such as the one GuardarComoTexto adds,
    // which would otherwise be refused as an empty line.
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    if (lineas.isEmpty() || lineas.first().isEmpty())
        return rechazo(QStringLiteral("está vacío"));

    const QList<QStringView> cabecera = lineas.first().split(QLatin1Char('\t'));
    if (cabecera.size() != 5)
        return rechazo(QStringLiteral("la cabecera no tiene cinco campos"));
    std::optional<QString> campos[5];
    // Field 1 is the moment, which is written without encoding and so is read apart.
    for (int i : {0, 2, 3, 4}) {
        campos[i] = CampoCodificado::Decodificar(cabecera.at(i));
        if (!campos[i])
            return rechazo(QStringLiteral("el campo %1 de la cabecera está mal codificado").arg(i + 1));
    }
    const auto momento = MomentoDeTexto(cabecera.at(1).toString());
    if (!momento)
        return rechazo(QStringLiteral("la fecha del registro no es una fecha"));

    QList<EntradaRegistroPtr> entradas;
    for (int n = 1; n < lineas.size(); ++n) {
        // An empty line would be the end of this record and the start of
        // another: one text holds one record.
        if (lineas.at(n).isEmpty())
            return rechazo(QStringLiteral("la línea %1 está vacía").arg(n + 1));
        const QList<QStringView> partes = lineas.at(n).split(QLatin1Char('\t'));
        if (partes.size() != 3)
            return rechazo(QStringLiteral("la entrada de la línea %1 no tiene tres campos").arg(n + 1));
        bool ok = false;
        // A sign or other stray character makes the conversion fail: "-1" is refused here, and
        // "256" by the range test.
        const uint tipo = partes.at(0).toUInt(&ok);
        if (!ok || tipo > 255)
            return rechazo(QStringLiteral("el tipo de la línea %1 no es un byte").arg(n + 1));
        const auto momentoEntrada = MomentoDeTexto(partes.at(1).toString());
        if (!momentoEntrada)
            return rechazo(QStringLiteral("la fecha de la línea %1 no es una fecha").arg(n + 1));
        const auto textoEntrada = CampoCodificado::Decodificar(partes.at(2));
        if (!textoEntrada)
            return rechazo(QStringLiteral("el texto de la línea %1 está mal codificado").arg(n + 1));
        entradas.append(std::make_shared<EntradaRegistro>(static_cast<quint8>(tipo), *textoEntrada, *momentoEntrada));
    }

    // m_id stays 0 after Vaciar, as the text carries no id.
    m_codigo = *campos[0];
    m_fechaHora = *momento;
    m_usuario = *campos[2];
    m_equipo = *campos[3];
    m_descripcion = *campos[4];
    m_entradas = entradas;
    return true;
}

bool Registro::GuardarComoTexto(const QString &ruta) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a return
    // before that leaves an existing file as it was.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly))
        return false;
    const QByteArray contenido = (Serializado() + Crlf).toUtf8();
    if (archivo.write(contenido) != contenido.size())
        return false;
    return archivo.commit();
}

// Deletes the given records with their entries, all or none, and returns the sum of what the
// deletes from log report; entries are not counted.
qint64 Registro::PurgarPorIds(dao::Database &bd, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return 0;
    qint64 borrados = 0;
    try {
        EnTransaccion(bd, [&] {
            // The set removes repeated ids: 7, 7, 9 runs the deletes for 7 and 9 once each, in no
            // fixed order.
            for (const qint64 id : QSet<qint64>(ids.begin(), ids.end())) {
                bd.Ejecutar(QStringLiteral("DELETE FROM elog WHERE id_log = ?"), {id});
                borrados += bd.Ejecutar(QStringLiteral("DELETE FROM log WHERE id = ?"), {id});
            }
        });
    } catch (const dao::ErrorDao &e) {
        throw Error(
            e.Numero(), QStringLiteral("No se pudieron borrar los registros enviados: %1").arg(e.Descripcion()));
    }
    return borrados;
}

} // namespace nuvex
