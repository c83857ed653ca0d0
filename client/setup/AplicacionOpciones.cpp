/*
 * Checks the entries of the settings dialog on a clone of the stored settings and, when no check
 * fails, makes that clone the settings of the session. Aplicar drives it: Comprobar returns the
 * clone, the error texts and the pending records, and Confirmar runs only on an empty error list.
 * Confirmar then works in a fixed order: memory, file, server, records, cache folder, request
 * client. Once the new settings are in memory, a refused file save, server send or record is shown
 * to the user but does not undo the commit or stop the steps after it.
 */
#include "client/setup/AplicacionOpciones.h"

#include "client/core/CambioClaveServicio.h"
#include "client/core/MainMod.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/setup/MovimientoCache.h"
#include "client/setup/NumeroTexto.h"
#include "common/Utilidades.h"
#include "common/Validacion.h"
#include "nuvex/base/Error.h"
#include "plataforma/Reloj.h"

#include <exception>
#include <functional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Both limits are accepted values. The error text of the percentage check writes 5 and 150 out by
// hand, so it has to change together with these constants.
constexpr qint32 kMinimoPorcentaje = 5;
constexpr qint32 kMaximoPorcentaje = 150;

// A missing key object counts as an empty key, so the box for the current key must then be blank
// for the comparison to pass.
QString ClaveGuardada(const nuvex::ClaveSecretaPtr &clave)
{
    return clave ? clave->Valor() : QString();
}

// The record is still without a database here. Confirmar sets one just before saving, so a refused
// apply leaves nothing stored.
nuvex::RegistroPtr NuevoRegistro(const char *codigo, const QString &descripcion)
{
    auto registro = std::make_shared<nuvex::Registro>();
    registro->setCodigo(QLatin1String(codigo));
    registro->setDescripcion(descripcion);
    return registro;
}

QString PreguntaClaveCifrado()
{
    return QStringLiteral("Atención, modificar la clave criptográfica tiene las siguientes consecuencias.") + kCrLf
        + kCrLf
        + QStringLiteral(
            "1. Las copias de seguridad realizadas antes del cambio se cifraron con una clave distinta que "
            "Salvix no recordará y por lo tanto, en caso de intento de restauración, usted deberá "
            "proporcionar a la aplicación dicha contraseña por lo que es recomendable que la recuerde o la "
            "mantenga anotada utilizando otros medios de almacenamiento.")
        + kCrLf
        + QStringLiteral("2. Las copias de seguridad de catálgos definidos con métodos de copia diferenciales se "
                         "copiarán de forma completa la siguiente vez que se ejecute la copia. Salvix utiliza esta "
                         "política para evitar dependencias entre partes cifradas con claves criptográficas "
                         "diferentes.")
        + kCrLf + kCrLf + QStringLiteral("¿Desea realmente modificar la clave criptográfica?");
}

// One notification group (checks 12 and 13): an empty box keeps the stored
// flags and stores "".
void LeerGrupo(const QString &email, qint32 prop, const QString &mensajeInvalida, QStringList &errores,
    const std::function<void(const QString &)> &ponerEmail, const std::function<void(qint32)> &ponerProp)
{
    // The early return skips ponerProp, which is what keeps the stored flags. A text of blanks
    // only counts as empty and never reaches the validity test.
    if (email.trimmed().isEmpty()) {
        ponerEmail(QString());
        return;
    }
    if (Validacion::EsListaEmailsValida(email))
        ponerEmail(email);
    else
        errores.append(mensajeInvalida);
    // The flags are also set after an invalid list. That stays inside the clone, since the message
    // just added prevents the commit.
    ponerProp(prop);
}

} // namespace

// Every section runs even when an earlier one failed, so the user sees all the problems in one
// warning. Values go into the clone, while the current keys typed by the user are compared with
// `guardada`. A clone returned with errors may be half filled and must not be committed.
AplicacionOpciones::Comprobacion AplicacionOpciones::Comprobar(const nuvex::Configuracion &guardada, const Entradas &e)
{
    Comprobacion c;
    c.copia = guardada.Clonar();
    nuvex::Configuracion &copia = *c.copia;
    QStringList &errores = c.errores;

    // 1. The account display fields: the kept values, never the texts read back.
    copia.setCuotaTotal(e.cuotaTotal);
    copia.setCuotaUsada(e.cuotaUsada);
    copia.setFechaCaducidad(e.fechaCaducidad);
    copia.setFechaInformacion(e.fechaInformacion);

    const int maximoClave = CambioClaveServicio::MaximoClave;
    const int minimoClave = CambioClaveServicio::MinimoClave;

    // 2. The application pass key.
    const QString pasoNueva = e.clavePasoNueva.trimmed();
    // A blank new key means no change, and then the current and repeated boxes are not looked at.
    // The chain below stops at its first failure, so this group adds one message at most.
    if (!pasoNueva.isEmpty()) {
        if (pasoNueva != e.clavePasoRepetida.trimmed())
            errores.append(QStringLiteral("CLAVE DE PASO: Las claves no coinciden"));
        else if (!Validacion::EsClaveValida(e.clavePasoNueva, maximoClave, minimoClave))
            errores.append(QStringLiteral("CLAVE DE PASO: ") + CambioClaveServicio::ExplicacionRegla());
        else if (e.clavePasoActual.trimmed() != ClaveGuardada(guardada.ClavePaso()))
            errores.append(QStringLiteral("CLAVE DE PASO: La clave actual no es correcta"));
        else {
            copia.ClavePaso()->setValor(pasoNueva);
            c.registros.append(NuevoRegistro("1008", QStringLiteral("Cambio en la clave de paso")));
        }
    }

    // 3. The user code.
    if (e.usuario.trimmed().isEmpty())
        errores.append(QStringLiteral("ACCESO Al SERVICIO: El código de usuario está vacío."));
    else
        copia.setUsuario(e.usuario.trimmed());

    // 4. The copy method; the complete method leaves both numbers as stored.
    if (e.diferencial) {
        copia.setMetodoCopia(QStringLiteral("incremental"));
        const std::optional<double> porcentaje = NumeroTexto::Completo(e.porcentajeDiferencial);
        const std::optional<qint16> entero
            = porcentaje ? NumeroTexto::Entero<qint16>(*porcentaje) : std::optional<qint16>();
        const double inicial = NumeroTexto::Inicial(e.porcentajeDiferencial);
        // Three conditions must hold: the text is a complete number, that number fits a qint16,
        // and the leading number read from the text lies in the range. For example 150 is taken,
        // while 4 and 151 are refused. The range is tested on the double, but the qint16 is what
        // gets stored.
        if (entero && inicial >= kMinimoPorcentaje && inicial <= kMaximoPorcentaje)
            copia.setPorcentajeDiferencial(*entero);
        else
            errores.append(QStringLiteral(
                "MÉTODO DE COPIA: El porcentaje para copia diferencial debe ser un número entre 5 y 150"));
        // Checked apart from the percentage, so a bad percentage and a bad count are reported
        // together.
        if (const auto copias = NumeroTexto::EnteroCompleto<qint32>(e.copiasDiferenciales))
            copia.setCopiasDiferenciales(*copias);
        else
            errores.append(QStringLiteral(
                "MÉTODO DE COPIA: El número de copias diferenciales por archivo debe ser un valor numérico"));
    } else {
        copia.setMetodoCopia(QStringLiteral("completa"));
    }

    // 5. The maximum of stored copies takes any integer (0 keeps every copy);
    // only a text that is no integer of the member's size is refused.
    if (const auto maximo = NumeroTexto::EnteroCompleto<qint32>(e.maximoCopias))
        copia.setMaximoCopias(*maximo);
    else
        errores.append(
            QStringLiteral("MÉTODO DE COPIA: El número máximo de copias por catálogo debe ser un valor numérico"));

    // 6. The hidden retention group; a count it cannot hold keeps the stored one.
    copia.setPoliticaRetencion(e.politicaRetencion);
    copia.setRetencionBorradosSistema(e.retencionBorradosSistema);
    copia.setRetencionQuitadosGrupo(e.retencionQuitadosGrupo);
    // No message for a bad count here: the group is hidden, and the user could not correct the box
    // that blocks the apply.
    if (const auto copias = NumeroTexto::EnteroCompleto<qint16>(e.copiasRetencion))
        copia.setCopiasRetencion(*copias);

    // 7. The cipher.
    copia.setAlgoritmo(e.algoritmo);

    // 8. The cipher key, with its question asked at once.
    const QString claveNueva = e.claveNueva.trimmed();
    // As with the pass key, a blank box asks for no change. The question stands last in the chain,
    // so it appears only after the repetition, the key rule and the current key have passed.
    // Answering No adds no error: the old key stays and the other settings can still be applied.
    // Errors from other sections do not hold the question back, and after a Yes they can still
    // refuse the whole apply, in which case the next attempt asks again.
    if (!claveNueva.isEmpty()) {
        if (e.claveRepetida.trimmed() != claveNueva)
            errores.append(QStringLiteral("CLAVE CRIPTOGRÁFICA: Las claves no coinciden"));
        else if (!Validacion::EsClaveValida(e.claveNueva, maximoClave, minimoClave))
            errores.append(QStringLiteral("CLAVE CRIPTOGRÁFICA: La nueva clave contiene una secuencia de caracteres "
                                          "no permitidos: ")
                + CambioClaveServicio::ExplicacionRegla());
        else if (e.claveActual.trimmed() != ClaveGuardada(guardada.ClaveCifrado()))
            errores.append(QStringLiteral("CLAVE CRIPTOGRÁFICA: La clave actual no es correcta"));
        else if (Utilidades::MostrarMensaje(
                     PreguntaClaveCifrado(), Utilidades::Indicadores::SiNo | Utilidades::Indicadores::IconoPregunta)
            == Utilidades::Respuestas::Si) {
            copia.ClaveCifrado()->setValor(claveNueva);
            // The key, its date and record 1009 are set in the same branch, so a new date always
            // goes with an accepted key change.
            copia.setFechaClave(TextoFechaClave(plataforma::Reloj::Actual()->Ahora()));
            c.registros.append(NuevoRegistro("1009", QStringLiteral("Cambio de la clave criptográfica")));
        }
    }

    // 9 and 10. The two folders.
    const QString cache = e.rutaCache.trimmed();
    // The folder must exist at this moment; it is not created here. An empty or unreachable path
    // leaves the clone's folder as stored and adds an error, as it does for the temporary folder
    // below.
    if (!cache.isEmpty() && Utilidades::ExisteCarpeta(cache))
        copia.setRutaCache(cache);
    else
        errores.append(QStringLiteral("CARPETAS DE APOYO: La ruta indicada para la cache de archivos no es correcta o "
                                      "no es accesible en estos momentos."));
    const QString tmp = e.rutaTmp.trimmed();
    if (!tmp.isEmpty() && Utilidades::ExisteCarpeta(tmp))
        copia.setRutaTmp(tmp);
    else
        errores.append(QStringLiteral("CARPETAS DE APOYO: La ruta indicada para archivos temporales no es correcta o "
                                      "no es accesible en estos momentos."));

    // 11 to 13. The notification groups, only while the server's values
    // could be read: otherwise the stored ones stay and nothing is asked of
    // boxes the user cannot fill.
    if (e.notificacionesDisponibles) {
        // One filled group is enough. With both blank the calls below still clear the two
        // addresses in the clone, but this error keeps that from being committed.
        if (e.emailGrupoA.trimmed().isEmpty() && e.emailGrupoB.trimmed().isEmpty())
            errores.append(
                QStringLiteral("NOTIFICACIONES: Es obligatorio rellenar, por lo menos, un grupo de notificación."));
        LeerGrupo(
            e.emailGrupoA, e.propNotiGrupoA,
            QStringLiteral(
                "NOTIFICACIONES: La lista de e-mails para el grupo A contine algún o algunos e-mails inválidos."),
            errores, [&copia](const QString &v) { copia.setEmailGrupoA(v); },
            [&copia](qint32 v) { copia.setPropNotiGrupoA(v); });
        LeerGrupo(
            e.emailGrupoB, e.propNotiGrupoB,
            QStringLiteral(
                "NOTIFICACIONES: La lista de e-mails para el grupo B contiene algún o algunos e-mails inválidos."),
            errores, [&copia](const QString &v) { copia.setEmailGrupoB(v); },
            [&copia](qint32 v) { copia.setPropNotiGrupoB(v); });
    }
    return c;
}

// Without settings in the session it returns false and shows nothing; with failed checks it
// returns false after one warning. True means that the settings were committed in memory, not that
// the file, the server or the records accepted them.
bool AplicacionOpciones::Aplicar(
    SesionBqz &sesion, const Entradas &entradas, Estado &estado, const std::shared_ptr<dao::Database> &bd)
{
    if (!sesion.objConfig)
        return false;
    Comprobacion comprobacion = Comprobar(*sesion.objConfig, entradas);
    if (!comprobacion.errores.isEmpty()) {
        Utilidades::MostrarMensaje(TextoErrores(comprobacion.errores), Utilidades::Indicadores::IconoAviso);
        return false;
    }
    Confirmar(sesion, comprobacion, entradas, estado, bd);
    return true;
}

void AplicacionOpciones::Confirmar(SesionBqz &sesion, Comprobacion &comprobacion, const Entradas &entradas,
    Estado &estado, const std::shared_ptr<dao::Database> &bd)
{
    const nuvex::Configuracion &copia = *comprobacion.copia;
    {
        // The comparison has to come before objConfig is replaced, because `guardada` refers to
        // the object held there; the inner block ends that reference in time. The flag is only
        // raised here, never lowered, so a send still owed from an earlier apply is not lost. The
        // quota excess takes no part in the comparison: it travels with a send but does not cause
        // one.
        const nuvex::Configuracion &guardada = *sesion.objConfig;
        if (copia.EmailGrupoA() != guardada.EmailGrupoA() || copia.PropNotiGrupoA() != guardada.PropNotiGrupoA()
            || copia.EmailGrupoB() != guardada.EmailGrupoB() || copia.PropNotiGrupoB() != guardada.PropNotiGrupoB())
            estado.cambiosServidor = true;
    }

    // The session receives a clone of its own, so `copia` and the live settings are separate
    // objects from here on.
    sesion.objConfig = copia.Clonar();
    // Runs on the new settings and before the save, so whatever Com2Config changes in them is also
    // written by Guardar.
    if (sesion.objCom && sesion.objCom->ConfigCambiada())
        MainMod::Com2Config(sesion);

    // The settings are committed in memory whatever the save answers; a
    // refused save is told, naming the file, so that it is not taken for done.
    try {
        sesion.objConfig->Guardar();
    } catch (const nuvex::Error &error) {
        Utilidades::MostrarMensaje(QStringLiteral("No se pudo guardar la configuración en ")
                + sesion.objConfig->ArchivoMaster() + kCrLf + kCrLf + error.Descripcion(),
            Utilidades::Indicadores::IconoAviso);
    }

    // The flag is cleared only when the send reports success. After a false answer or an exception
    // it stays set, and the next apply sends again even if the user changed nothing more.
    if (estado.cambiosServidor) {
        bool enviada = false;
        try {
            enviada = UtilsGUI::GuardarConfigServidor(sesion, *sesion.objConfig, entradas.excesoCuota);
        } catch (const std::exception &error) {
            Utilidades::MostrarMensaje(
                UtilsGUI::TitularErrorDeComunicacion() + kCrLf + kCrLf + QString::fromUtf8(error.what()),
                Utilidades::Indicadores::IconoError);
        }
        if (enviada)
            estado.cambiosServidor = false;
    }

    // Each record has its own try block, so one that cannot be saved is reported by its
    // description and the rest are still stored.
    for (const nuvex::RegistroPtr &registro : std::as_const(comprobacion.registros)) {
        registro->setBD(bd);
        try {
            registro->Guardar();
        } catch (const nuvex::Error &error) {
            Utilidades::MostrarMensaje(QStringLiteral("No se pudo guardar el registro \"") + registro->Descripcion()
                    + QStringLiteral("\": ") + error.Descripcion(),
                Utilidades::Indicadores::IconoAviso);
        }
    }

    // Needs the committed folder as its second argument, hence its place after the swap. The first
    // is the folder shown at the last fill, which this code does not update.
    MovimientoCache::Proponer(estado.rutaCacheInicial, sesion.objConfig->RutaCache(), bd);
    // Comes last, so the request client is set up from the settings as all the earlier steps left
    // them.
    MainMod::Config2Com(sesion);
}

// Each error is preceded by a line break, and the headline ends with one too. Two errors therefore
// give the headline, a blank line and then one line for each.
QString AplicacionOpciones::TextoErrores(const QStringList &errores)
{
    QString lista;
    for (const QString &error : errores)
        lista += kCrLf + error;
    return QStringLiteral("No se puede aplicar la configuración porque se encontraron los siguientes errores:") + kCrLf
        + lista;
}

// The day and month have two digits but the hour has no leading zero: 5 March at 09:07:03 gives
// "05/03/2024 9:07:03" for the year 2024.
QString AplicacionOpciones::TextoFechaClave(const QDateTime &momento)
{
    return momento.date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ')
        + momento.time().toString(QStringLiteral("H:mm:ss"));
}
