/*
 * Turns the steps of a backup, a restore and their upkeep into commands to the service, and its
 * text answers into typed values. Each public operation builds name and value pairs, sends them
 * through Ejecutar or Solicitar, and checks the answer before returning it. Both senders count the
 * request in m_enviadas and throw an Error when it is refused; an answer that lacks something
 * essential also ends in an Error, through RespuestaNoValida. Lists travel as JSON or as lines
 * with TAB between fields, where the path sits so that a TAB inside it does no harm.
 */
#include "nuvex/motor/PeticionesMotor.h"

#include "nuvex/base/Error.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/canal/TextoJson.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace nuvex {

namespace {
// Number of the errors raised here: a malformed answer, or a refusal that came without a number of
// its own. A caller cannot tell the two apart by number, only by text.
constexpr int kErrorRespuesta = 1;

// Does not return, so callers can use what they have just checked without an else branch.
[[noreturn]] void RespuestaNoValida(const QString &comando, const QString &que)
{
    throw Error(kErrorRespuesta, QStringLiteral("Respuesta no válida del servicio a %1: %2").arg(comando, que));
}

// Empty text, or text that is not wholly a number, gives porDefecto: "12" gives 12, while "" and
// "12x" give the default. Callers pass -1 where 0 is a real value and must not be mistaken for a
// missing one.
qint64 Numero(const QString &texto, qint64 porDefecto = 0)
{
    bool ok = false;
    const qint64 n = texto.toLongLong(&ok);
    return ok ? n : porDefecto;
}

// Keeps a missing figure apart from a zero, for fields where no value can be set aside as a
// default.
std::optional<qint64> NumeroOpcional(const QString &texto)
{
    bool ok = false;
    const qint64 n = texto.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QJsonArray ArrayDe(const QString &comando, const QString &texto)
{
    QJsonParseError error {};
    const QJsonDocument documento = QJsonDocument::fromJson(texto.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !documento.isArray())
        RespuestaNoValida(comando, QStringLiteral("la lista no es JSON"));
    return documento.array();
}

// The empty case needs its own answer because split would return one empty string for it, and the
// callers that compare counts would see one item instead of none.
QStringList LineasDe(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    return texto.split(QLatin1Char('\n'));
}
} // namespace

PeticionesMotor::PeticionesMotor(ClientePeticiones &cliente, PuenteLlamante &puente)
    : m_cliente(cliente)
    , m_puente(puente)
{
}

// Estimates, without building the text, how many bytes it takes once inside JSON that is itself
// escaped again. A quote becomes \" and then \\\", hence 4. Beyond ASCII each UTF-16 unit counts
// 3, the most it needs in UTF-8; a surrogate pair counts 6 though it takes 4, so the figure errs
// on the high side. For example, a"ñ costs 1 + 4 + 3 = 8.
qint64 PeticionesMotor::Coste(const QString &texto)
{
    qint64 coste = 0;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            coste += 7; // \u00XX, its backslash escaped again
        else if (u == u'"' || u == u'\\')
            coste += 4;
        else if (u < 0x80)
            coste += 1;
        else
            coste += 3;
    }
    return coste;
}

// Sends a command by way of the bridge, setting up the shared client and reading its result inside
// one call. The lambda writes to locals of this method by reference, so it relies on Llamar not
// returning until the lambda has run.
ListaParametros PeticionesMotor::Ejecutar(const QString &comando, const QList<QPair<QString, QString>> &parametros)
{
    ListaParametros campos;
    bool ok = false;
    ErrorComunicacion fallo;
    m_puente.Llamar([&] {
        m_cliente.setComando(comando);
        for (const auto &[nombre, valor] : parametros)
            m_cliente.AgregarParametro(nombre, valor);
        ok = m_cliente.Ejecutar();
        if (ok) {
            // Answer and error are copied out here, within the bridged call, because the client
            // holds them as its own state and another command may replace them.
            campos = *m_cliente.Respuesta();
        } else {
            const ErrorComunicacionPtr ultimo = m_cliente.Errores()->UltimoError();
            fallo = *ultimo;
        }
    });
    // Counted before the check, so refused requests are included in the figure.
    ++m_enviadas;
    if (!ok)
        Rechazada(comando, fallo);
    return campos;
}

// Does the same as Ejecutar without the bridge: parameters, answer and failure live in locals
// handed to the client, rather than in the client's current command. Registrar and Comparar use
// it.
ListaParametros PeticionesMotor::Solicitar(const QString &comando, const QList<QPair<QString, QString>> &parametros)
{
    ListaParametros lista;
    for (const auto &[nombre, valor] : parametros)
        lista.Agregar(nombre, valor);
    ListaParametros campos;
    ErrorComunicacion fallo;
    const bool ok = m_cliente.Solicitar(comando, lista, campos, fallo);
    ++m_enviadas;
    if (!ok)
        Rechazada(comando, fallo);
    return campos;
}

// Always throws. The service's own number and text are kept when present; a number 0 or an empty
// description is replaced, so that the Error never goes out with number 0 or without text.
void PeticionesMotor::Rechazada(const QString &comando, const ErrorComunicacion &fallo)
{
    throw Error(fallo.Numero() != 0 ? fallo.Numero() : kErrorRespuesta,
        fallo.Descripcion().isEmpty() ? QStringLiteral("El servicio rechazó la petición %1").arg(comando)
                                      : fallo.Descripcion());
}

// A null cuota means the caller does not want the figures. Both must be readable or the object is
// left as it was: a total of 1000 with no used amount changes nothing, not even conocida.
void PeticionesMotor::LeerCuota(const ListaParametros &campos, Cuota *cuota)
{
    if (!cuota)
        return;
    bool okTotal = false;
    bool okUsada = false;
    const double total = campos.Valor(QStringLiteral("cuota_total")).toDouble(&okTotal);
    const double usada = campos.Valor(QStringLiteral("cuota_usada")).toDouble(&okUsada);
    // Figures the service did not give are never made up.
    if (okTotal && okUsada) {
        cuota->conocida = true;
        cuota->total = total;
        cuota->usada = usada;
    }
}

QByteArray PeticionesMotor::Sal()
{
    const ListaParametros campos = Ejecutar(QStringLiteral("OSC"), {});
    // The salt arrives in hexadecimal, two digits a byte, so at least 32 digits are needed: 30 of
    // them give 15 bytes and are refused. A missing field gives an empty array and ends the same
    // way.
    const QByteArray sal = QByteArray::fromHex(campos.Valor(QStringLiteral("sal_clave")).toLatin1());
    if (sal.size() < 16)
        RespuestaNoValida(QStringLiteral("OSC"), QStringLiteral("la sal de la cuenta es demasiado corta"));
    return sal;
}

// A null rutas asks for the whole catalogue in one request, whereas an empty list asks for nothing
// and returns an empty result. The parts are gathered into the same hash.
QHash<QString, PeticionesMotor::Version> PeticionesMotor::UltimasVersiones(
    const QString &catalogo, bool conAusencias, const QStringList *rutas, qint64 ausentesDe)
{
    QHash<QString, Version> versiones;
    if (!rutas) {
        PedirVersiones(catalogo, conAusencias, nullptr, ausentesDe, &versiones);
        return versiones;
    }
    // A lookup by path asks for the paths in parts the service takes.
    qsizetype desde = 0;
    while (desde < rutas->size()) {
        qsizetype hasta = desde;
        // Adds paths until the next would pass kPresupuesto. If three paths cost 40% of it each,
        // the first two go together and the third goes in a second request.
        for (qint64 coste = 0; hasta < rutas->size(); ++hasta) {
            coste += Coste(rutas->at(hasta)) + 3;
            // The second condition lets a path that is over the budget by itself go alone; without
            // it the part would be empty and the outer loop would never advance.
            if (coste > kPresupuesto && hasta > desde)
                break;
        }
        const QStringList parte = rutas->mid(desde, hasta - desde);
        PedirVersiones(catalogo, conAusencias, &parte, ausentesDe, &versiones);
        desde = hasta;
    }
    return versiones;
}

void PeticionesMotor::PedirVersiones(const QString &catalogo, bool conAusencias, const QStringList *rutas,
    qint64 ausentesDe, QHash<QString, Version> *versiones)
{
    QList<QPair<QString, QString>> parametros {
        {QStringLiteral("nombre_catalogo"), catalogo}, {QStringLiteral("formato"), QStringLiteral("lineas")}};
    if (conAusencias)
        parametros.append({QStringLiteral("ausencias"), QStringLiteral("1")});
    if (rutas)
        parametros.append({QStringLiteral("rutas"),
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(*rutas)).toJson(QJsonDocument::Compact))});
    if (ausentesDe > 0)
        parametros.append({QStringLiteral("ausentes_de"), QString::number(ausentesDe)});
    const ListaParametros campos = Ejecutar(QStringLiteral("LVC"), parametros);
    const QString lineas = campos.Valor(QStringLiteral("lineas"));
    // No lines means no versions, which is a valid answer. Splitting the empty text would give one
    // line with a single field, refused below.
    if (lineas.isEmpty())
        return;
    constexpr int kCampos = 12;
    // The fields are views into lineas, which must stay alive and unchanged until the loop ends.
    for (const QStringView linea : QStringView(lineas).split(QLatin1Char('\n'))) {
        QList<QStringView> f = linea.split(QLatin1Char('\t'));
        if (f.size() < kCampos)
            RespuestaNoValida(QStringLiteral("LVC"), QStringLiteral("una línea sin todos sus campos"));
        // The path comes first and is the only field that may hold a TAB.
        while (f.size() > kCampos) {
            // Joins the first two fields by stretching the first view to the end of the second,
            // which takes in the TAB between them as both lie in the same text. A path a, TAB, b
            // makes 13 fields; one pass gives a path of 3 characters and 12 fields.
            f[0] = QStringView(f[0].data(), f[1].data() + f[1].size() - f[0].data());
            f.removeAt(1);
        }
        Version v;
        v.idVersion = Numero(f[1].toString());
        v.tipo = f[2].toString();
        v.versionBase = Numero(f[3].toString());
        v.idClave = f[4].toString();
        // An unreadable size becomes -1, since 0 is the size of an empty file.
        v.tamanoReal = Numero(f[5].toString(), -1);
        v.fhModificado = f[6].toString();
        v.instanteNs = NumeroOpcional(f[7].toString());
        v.hash = f[8].toString();
        v.idCompleta = Numero(f[9].toString());
        v.diferenciales = qint32(Numero(f[10].toString()));
        v.copiasAusente = qint32(Numero(f[11].toString()));
        const QString ruta = f[0].toString();
        // These two are required because the hash is keyed by path and the id identifies the
        // version; the other fields fall back to defaults. A path that comes twice keeps its last
        // line.
        if (ruta.isEmpty() || v.idVersion <= 0)
            RespuestaNoValida(QStringLiteral("LVC"), QStringLiteral("una versión sin ruta o sin identificador"));
        versiones->insert(ruta, v);
    }
}

// Opens a backup and returns its id, which the calls that register files and folders and the one
// that closes it take. The quota and conVersiones are filled in before the id is checked, so they
// may have changed even when this throws.
qint64 PeticionesMotor::IniciarCopia(const QString &catalogo, Cuota *cuota, bool *conVersiones)
{
    const ListaParametros campos = Ejecutar(QStringLiteral("IBK"), {{QStringLiteral("nombre_catalogo"), catalogo}});
    LeerCuota(campos, cuota);
    // Only an explicit "0" says there are no earlier versions. A service that does not send the
    // field counts as having them.
    if (conVersiones)
        *conVersiones = campos.Valor(QStringLiteral("versiones_previas")) != QLatin1String("0");
    const qint64 id = Numero(campos.Valor(QStringLiteral("id_backup")));
    if (id <= 0)
        RespuestaNoValida(QStringLiteral("IBK"), QStringLiteral("falta el identificador de la copia"));
    return id;
}

// Builds the JSON text that Registrar sends, member by member. An entry with idVersion above 0
// points to a version already stored and carries just its path and that id; any other describes
// new data in full. Numbers are written as strings, and creation date, huella and extended
// attributes are left out when empty.
QString PeticionesMotor::ListaArchivos(const QList<ArchivoCopia> &archivos)
{
    QString texto;
    texto += QLatin1Char('[');
    for (const ArchivoCopia &r : archivos) {
        // The opening bracket makes the size 1, so the comma appears from the second entry on.
        if (texto.size() > 1)
            texto += QLatin1Char(',');
        texto += QLatin1Char('{');
        TextoJson::Miembro(texto, QLatin1String("ruta"), r.ruta, true);
        if (r.idVersion > 0) {
            TextoJson::Miembro(texto, QLatin1String("id_version"), QString::number(r.idVersion));
        } else {
            TextoJson::Miembro(texto, QLatin1String("tipo_copia"), r.tipo);
            if (r.versionBase > 0)
                TextoJson::Miembro(texto, QLatin1String("version_base"), QString::number(r.versionBase));
            TextoJson::Miembro(texto, QLatin1String("id_clave"), r.idClave);
            TextoJson::Miembro(texto, QLatin1String("algoritmo"), r.algoritmo);
            TextoJson::Miembro(texto, QLatin1String("piezas"), r.piezas.join(QLatin1Char('\n')));
            TextoJson::Miembro(texto, QLatin1String("tamano_real"), QString::number(r.tamanoReal));
            TextoJson::Miembro(texto, QLatin1String("fh_modificado"), r.fhModificado);
            TextoJson::Miembro(texto, QLatin1String("instante_modificado"), QString::number(r.instanteNs));
            if (!r.fhCreacion.isEmpty())
                TextoJson::Miembro(texto, QLatin1String("fh_creacion"), r.fhCreacion);
            TextoJson::Miembro(texto, QLatin1String("atributos"), QString::number(r.atributos));
            TextoJson::Miembro(texto, QLatin1String("hash"), r.hash);
            if (!r.huella.isEmpty())
                TextoJson::Miembro(texto, QLatin1String("huella"), r.huella);
            if (!r.extendidos.isEmpty())
                TextoJson::Miembro(texto, QLatin1String("extendidos"), r.extendidos);
        }
        texto += QLatin1Char('}');
    }
    texto += QLatin1Char(']');
    return texto;
}

// The caller passes in archivos the number of entries in lista, which is not parsed here. The
// answer must hold that many ids, each above 0. Their order is not checked: they are returned as
// the service lists them.
QList<qint64> PeticionesMotor::Registrar(qint64 idBackup, const QString &lista, qsizetype archivos)
{
    const ListaParametros campos = Solicitar(QStringLiteral("SAR"),
        {{QStringLiteral("id_backup"), QString::number(idBackup)}, {QStringLiteral("archivos"), lista}});
    const QStringList ids = LineasDe(campos.Valor(QStringLiteral("versiones")));
    if (ids.size() != archivos)
        RespuestaNoValida(QStringLiteral("SAR"), QStringLiteral("no devolvió una versión por archivo"));
    QList<qint64> versiones;
    for (const QString &id : ids) {
        const qint64 n = Numero(id);
        if (n <= 0)
            RespuestaNoValida(QStringLiteral("SAR"), QStringLiteral("identificador de versión no válido"));
        versiones << n;
    }
    return versiones;
}

// Sends candidates for the service to compare and returns those it leaves pending, with the number
// it registered by itself in registrados, which must not be null.
QStringList PeticionesMotor::Comparar(qint64 idBackup, const QList<Candidato> &candidatos, qint64 *registrados)
{
    QString lineas;
    lineas.reserve(candidatos.size() * 120);
    for (const Candidato &c : candidatos) {
        if (!lineas.isEmpty())
            lineas += QLatin1Char('\n');
        // The path goes last so that a TAB inside it cannot shift the other fields.
        lineas += QString::number(c.tamano) + QLatin1Char('\t') + QString::number(c.instanteNs) + QLatin1Char('\t')
            + c.huella + QLatin1Char('\t') + c.idClave + QLatin1Char('\t') + c.ruta;
    }
    const ListaParametros campos = Solicitar(QStringLiteral("SAR"),
        {{QStringLiteral("id_backup"), QString::number(idBackup)}, {QStringLiteral("candidatos"), lineas},
            {QStringLiteral("huellas"), QStringLiteral("1")}});
    const QStringList pendientes = LineasDe(campos.Valor(QStringLiteral("pendientes")));
    *registrados = Numero(campos.Valor(QStringLiteral("registrados")), -1);
    // Each candidate must be either registered or pending: of 10 sent, 7 registered require 3
    // pending. A missing count reads as -1 and is refused, instead of passing for 0.
    if (*registrados < 0 || *registrados + pendientes.size() != candidatos.size())
        RespuestaNoValida(QStringLiteral("SAR"), QStringLiteral("no respondió por todos los archivos"));
    return pendientes;
}

// Registers unchanged files by pairs of path and existing version id. Since a different count
// throws, the value returned is always the number of references given.
qint64 PeticionesMotor::Referenciar(qint64 idBackup, const QList<QPair<QString, qint64>> &referencias)
{
    QJsonArray lista;
    for (const auto &[ruta, id] : referencias)
        lista.append(QJsonArray {ruta, QString::number(id)});
    const ListaParametros campos = Ejecutar(QStringLiteral("SAR"),
        {{QStringLiteral("id_backup"), QString::number(idBackup)},
            {QStringLiteral("referencias"), QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact))}});
    const qint64 registrados = Numero(campos.Valor(QStringLiteral("registrados")), -1);
    if (registrados != referencias.size())
        RespuestaNoValida(QStringLiteral("SAR"), QStringLiteral("no registró todos los archivos sin cambios"));
    return registrados;
}

// Closes the backup with its result and log. A negative maximoCopias is sent as 0. The id of the
// log is not essential: if it is missing the method returns 0 and does not throw.
qint64 PeticionesMotor::CerrarCopia(
    qint64 idBackup, int resultado, const QString &log, qint32 maximoCopias, Cuota *cuota)
{
    const ListaParametros campos = Ejecutar(QStringLiteral("FBK"),
        {{QStringLiteral("id_backup"), QString::number(idBackup)},
            {QStringLiteral("resultado"), QString::number(resultado)}, {QStringLiteral("log"), log},
            {QStringLiteral("maximo_copias"), QString::number(qMax(0, maximoCopias))}});
    LeerCuota(campos, cuota);
    return Numero(campos.Valor(QStringLiteral("id_log")));
}

// Asks for the versions needed to rebuild each path. Only the number of entries is checked, not
// their order, so each Cadena carries the path the service gave. A problem with one file comes in
// its error field and does not throw, which lets the caller go on with the rest.
QList<PeticionesMotor::Cadena> PeticionesMotor::Cadenas(qint64 idBackup, const QStringList &rutas)
{
    QJsonArray lista;
    for (const QString &ruta : rutas)
        lista.append(ruta);
    const ListaParametros campos = Ejecutar(QStringLiteral("DAR"),
        {{QStringLiteral("id_backup"), QString::number(idBackup)},
            {QStringLiteral("archivos"), QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact))}});
    const QJsonArray respuesta = ArrayDe(QStringLiteral("DAR"), campos.Valor(QStringLiteral("archivos")));
    if (respuesta.size() != rutas.size())
        RespuestaNoValida(QStringLiteral("DAR"), QStringLiteral("no devolvió una entrada por archivo"));
    QList<Cadena> cadenas;
    for (const QJsonValue &valor : respuesta) {
        const QJsonObject o = valor.toObject();
        Cadena c;
        c.ruta = o.value(QLatin1String("ruta")).toString();
        c.error = o.value(QLatin1String("error")).toString();
        // Without a list of versions this loop has nothing to go through and the chain stays
        // empty.
        for (const QJsonValue &vv : o.value(QLatin1String("versiones")).toArray()) {
            const QJsonObject v = vv.toObject();
            VersionCadena version;
            // toString gives empty text for anything that is not a JSON string, so a bare number
            // here would read as missing and become 0.
            version.idVersion = Numero(v.value(QLatin1String("id_version")).toString());
            version.tipo = v.value(QLatin1String("tipo")).toString();
            version.idClave = v.value(QLatin1String("id_clave")).toString();
            version.algoritmo = v.value(QLatin1String("algoritmo")).toString();
            version.piezas = LineasDe(v.value(QLatin1String("piezas")).toString());
            version.tamanoReal = Numero(v.value(QLatin1String("tamano_real")).toString(), -1);
            version.hash = v.value(QLatin1String("hash")).toString();
            version.fhModificado = v.value(QLatin1String("fh_modificado")).toString();
            version.instanteNs = NumeroOpcional(v.value(QLatin1String("instante_modificado")).toString());
            version.atributos = Numero(v.value(QLatin1String("atributos")).toString());
            version.extendidos = v.value(QLatin1String("extendidos")).toString();
            c.versiones << version;
        }
        cadenas << c;
    }
    return cadenas;
}

// Sends the folders as lines of mode, instant and path. Extended attributes travel in a second
// list holding just the folders that have them, matched by path when Carpetas reads them back.
void PeticionesMotor::RegistrarCarpetas(qint64 idBackup, const QList<CarpetaCopia> &carpetas)
{
    QString lineas;
    QString extendidos;
    for (const CarpetaCopia &c : carpetas) {
        if (!lineas.isEmpty())
            lineas += QLatin1Char('\n');
        lineas += QString::number(c.atributos) + QLatin1Char('\t') + QString::number(c.instanteNs) + QLatin1Char('\t')
            + c.ruta;
        if (c.extendidos.isEmpty())
            continue;
        if (!extendidos.isEmpty())
            extendidos += QLatin1Char('\n');
        extendidos += c.extendidos + QLatin1Char('\t') + c.ruta;
    }
    QList<QPair<QString, QString>> parametros {
        {QStringLiteral("id_backup"), QString::number(idBackup)}, {QStringLiteral("carpetas"), lineas}};
    if (!extendidos.isEmpty())
        parametros.append({QStringLiteral("extendidos"), extendidos});
    const ListaParametros campos = Ejecutar(QStringLiteral("SCB"), parametros);
    // The default of -1 matters with an empty list: a missing answer must not pass for 0 folders
    // registered.
    if (Numero(campos.Valor(QStringLiteral("registradas")), -1) != carpetas.size())
        RespuestaNoValida(QStringLiteral("SCB"), QStringLiteral("no registró todas las carpetas"));
}

QList<PeticionesMotor::CarpetaCopia> PeticionesMotor::Carpetas(qint64 idBackup)
{
    const ListaParametros campos
        = Ejecutar(QStringLiteral("LCB"), {{QStringLiteral("id_backup"), QString::number(idBackup)}});
    QList<CarpetaCopia> carpetas;
    for (const QString &linea : LineasDe(campos.Valor(QStringLiteral("carpetas")))) {
        // Only the first two TABs separate fields, so later ones stay in the path. In 493, TAB, 0,
        // TAB, /x they are at 3 and 5, which gives mode 493 (0755 in octal), instant 0 and path
        // /x.
        const qsizetype primero = linea.indexOf(QLatin1Char('\t'));
        const qsizetype segundo = primero < 0 ? -1 : linea.indexOf(QLatin1Char('\t'), primero + 1);
        bool okModo = false;
        bool okInstante = false;
        CarpetaCopia c;
        if (segundo > 0) {
            c.atributos = linea.left(primero).toUInt(&okModo);
            c.instanteNs = linea.mid(primero + 1, segundo - primero - 1).toLongLong(&okInstante);
            c.ruta = linea.mid(segundo + 1);
        }
        // With fewer than two TABs nothing was parsed and both flags are still false, so one check
        // covers short lines and bad numbers. The mode is limited to the twelve permission bits.
        if (!okModo || !okInstante || c.atributos > 07777 || c.ruta.isEmpty())
            RespuestaNoValida(QStringLiteral("LCB"), QStringLiteral("una carpeta sin todos sus campos"));
        carpetas << c;
    }
    // The pieces of the folders' extended attributes, by path: whether each
    // names a piece is checked where it is used.
    const QStringList extendidos = LineasDe(campos.Valor(QStringLiteral("extendidos")));
    if (!extendidos.isEmpty()) {
        // Holds positions in carpetas, which stay valid while its elements are modified below, as
        // none is added or removed.
        QHash<QString, qsizetype> porRuta;
        for (qsizetype i = 0; i < carpetas.size(); ++i)
            porRuta.insert(carpetas[i].ruta, i);
        for (const QString &linea : extendidos) {
            const qsizetype tab = linea.indexOf(QLatin1Char('\t'));
            // A line without a TAB is treated like an unknown path, so both are refused by the
            // same check.
            const auto it = tab < 0 ? porRuta.cend() : porRuta.constFind(linea.mid(tab + 1));
            if (it == porRuta.cend())
                RespuestaNoValida(
                    QStringLiteral("LCB"), QStringLiteral("unos atributos extendidos de una carpeta que no lista"));
            carpetas[*it].extendidos = linea.left(tab);
        }
    }
    return carpetas;
}

// Returns how many files the service says it deleted. The figure is not compared with the paths
// sent, and a missing one reads as 0.
qint64 PeticionesMotor::Eliminar(const QString &catalogo, const QStringList &rutas, Cuota *cuota)
{
    const ListaParametros campos = Ejecutar(QStringLiteral("EAR"),
        {{QStringLiteral("nombre_catalogo"), catalogo}, {QStringLiteral("rutas"), rutas.join(QLatin1Char('\n'))}});
    LeerCuota(campos, cuota);
    return Numero(campos.Valor(QStringLiteral("eliminados")));
}

void PeticionesMotor::SubirRegistro(const QString &texto)
{
    // No level asked for: the answer lists no record.
    const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The returned fields are dropped, but a refusal still throws, so the caller must be ready for
    // an Error.
    Ejecutar(QStringLiteral("CCL"),
        {{QStringLiteral("datoslog"), texto + QStringLiteral("\r\n\r\n")}, {QStringLiteral("fecha_desde"), hoy},
            {QStringLiteral("fecha_hasta"), hoy}, {QStringLiteral("log_mostrar_info"), QStringLiteral("0")},
            {QStringLiteral("log_mostrar_avisos"), QStringLiteral("0")},
            {QStringLiteral("log_mostrar_errores"), QStringLiteral("0")}});
}

} // namespace nuvex
