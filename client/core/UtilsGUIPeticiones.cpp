/*
 * Carries the windows' requests to the service and turns the answers into combo entries, list rows
 * and objects. The usual path is to take a shared hold on the session's client, set a command and
 * its parameters, call Ejecutar and read named values from Respuesta. The list loaders keep the
 * rows already added when an exception stops them, ObtenerDetalleLog shows the error, and
 * EnviarTarea lets it through to its caller. GuardarConfigServidor can also start without a
 * client, because it builds one from the settings.
 */
#include "client/core/UtilsGUIPeticiones.h"

#include "client/core/MainMod.h"
#include "client/core/MostrarErrorPeticion.h"
#include "client/core/PunteroOcupado.h"
#include "client/core/SubidaRegistrosLocales.h"
#include "client/core/VistaInforme.h"
#include "common/Utilidades.h"
#include "common/UtilidadesGui.h"
#include "common/UtilidadesHosts.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/ListadoPorPaginas.h"
#include "nuvex/catalogo/RutaCatalogo.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QScopeGuard>

#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cmath>
#include <exception>

namespace UtilsGUI {

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// Two line ends in a row close a log record, while a single one parts its fields.
const QString kFinRegistro = QStringLiteral("\r\n\r\n");

// VB's "object variable not set", the run-time error of a missing client.
constexpr int kErrorSinObjeto = 91;

// The process's client, held by the request that uses it: whatever
// replaces the session's objCom meanwhile, it lives until its answer is read.
nuvex::ClientePeticionesPtr Cliente(const SesionBqz &sesion)
{
    if (!sesion.objCom)
        throw Utilidades::ErrorEjecucion(kErrorSinObjeto, QStringLiteral("No hay ningún cliente de peticiones"));
    return sesion.objCom;
}

// A fixed year-month-day text, whatever the regional format of the workstation; an invalid date
// gives an empty text.
QString Dia(const QDate &fecha)
{
    return fecha.toString(QStringLiteral("yyyy-MM-dd"));
}

QTreeWidgetItem *NuevaFila(QTreeWidget *lista, int posicion, const QString &texto)
{
    auto *fila = new QTreeWidgetItem;
    fila->setText(0, texto);
    // The position is capped at the end of the list, because Qt does not insert an item beyond it:
    // position 7 in a list of 3 rows becomes 3.
    lista->insertTopLevelItem(std::min(posicion, lista->topLevelItemCount()), fila);
    return fila;
}

void MostrarErrorEjecucion(int numero, const QString &descripcion)
{
    Utilidades::MostrarMensaje(QStringLiteral("Se produjo el siguiente error: \r\n\r\nErr Núm. ")
            + QString::number(numero) + QLatin1Char(' ') + descripcion,
        Utilidades::Indicadores::IconoError);
}

// A port of the settings as a 16-bit signed number, rounded half to even.
// A port above 32767 is kept, as the host readers keep it: the service may
// well listen there.
int Puerto16(const QString &texto)
{
    bool ok = false;
    const double valor = texto.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        throw Utilidades::ErrorEjecucion(
            Utilidades::ErrorTipoNoCoincide, QStringLiteral("El puerto no es un número: ") + texto);
    // Under the default rounding mode "8080.5" gives 8080 and "8081.5" gives 8082.
    const double redondeado = std::nearbyint(valor);
    // The range is tested after rounding: 65535.4 becomes 65535 and passes, 65535.5 becomes 65536
    // and is refused.
    if (redondeado < -32768 || redondeado > 65535)
        throw Utilidades::ErrorEjecucion(
            Utilidades::ErrorDesbordamiento, QStringLiteral("El puerto está fuera de rango: ") + texto);
    return static_cast<int>(redondeado);
}

} // namespace

void CargarComboCatalogos(const SesionBqz &sesion, QComboBox *combo, const QString &nombreBuscado)
{
    // Names are gathered apart from the combo, so an exception halfway still leaves a usable list
    // to fill it with.
    QStringList nombres;
    try {
        const nuvex::ClientePeticionesPtr propio = Cliente(sesion);
        nuvex::ClientePeticiones &cliente = *propio;
        cliente.setComando(QStringLiteral("CLC"));
        // A refusal shows no message here: the combo gets whatever listacats holds, and an empty
        // value leaves it empty.
        cliente.Ejecutar();
        const QString lista = cliente.Respuesta()->Valor(QStringLiteral("listacats"));
        if (!lista.isEmpty()) {
            for (const QString &nombre : lista.split(QLatin1Char('\n'))) {
                // The names become file names and keys: one that could not be
                // a catalogue's never reaches the combo.
                if (nombre.isEmpty() || nuvex::CatalogoCopia::EsNombreValido(nombre))
                    nombres << nombre;
            }
        }
    } catch (const std::exception &) {
        // Filled with what could be read.
    }

    // Adding entries to an empty combo makes Qt select the first one. Signals stay blocked until
    // that is undone with -1, so listeners do not react to a choice nobody made. The earlier
    // blocking state is put back, in case the caller had blocked them already.
    const bool bloqueadas = combo->blockSignals(true);
    combo->clear();
    combo->addItems(nombres);
    combo->setCurrentIndex(-1);
    combo->blockSignals(bloqueadas);
    if (!nombreBuscado.isEmpty()) {
        // The wanted name may come with an extension: "ventas.cat" looks for "ventas". When it is
        // not in the list, nothing stays selected. The selection is made after the signals are
        // restored, so listeners do hear of it.
        const QString buscado = Utilidades::TextoAntesDeUltimo(nombreBuscado, QLatin1Char('.'));
        const int indice = static_cast<int>(nombres.indexOf(buscado));
        if (indice >= 0)
            combo->setCurrentIndex(indice);
    }
}

void CargarListaCopias(const SesionBqz &sesion, const QDate &desde, const QDate &hasta, QTreeWidget *lista)
{
    PunteroOcupado puntero;
    try {
        const nuvex::ClientePeticionesPtr propio = Cliente(sesion);
        nuvex::ClientePeticiones &cliente = *propio;
        cliente.AgregarParametro(QStringLiteral("fecha_desde"), Dia(desde));
        cliente.AgregarParametro(QStringLiteral("fecha_hasta"), Dia(hasta));
        cliente.setComando(QStringLiteral("LC"));
        if (!cliente.Ejecutar()) {
            MostrarErrorPeticion(cliente, TitularErrorEnComunicacion());
            return;
        }
        // Reached only after an accepted request; a refusal leaves the list untouched.
        VistaInforme::AsegurarColumnas(lista,
            {QStringLiteral("Catálogo"), QStringLiteral("Fecha / Hora"), QStringLiteral("Núm. Archivos"),
                QStringLiteral("Tamaño descarga"), QStringLiteral("Resultado")});
        // The answer names its own field separator. An empty one must not reach split, which would
        // cut the text into single characters.
        const QString frontera = cliente.Respuesta()->Valor(QStringLiteral("frontera"));
        const QString texto = cliente.Respuesta()->Valor(QStringLiteral("lista_catalogos"));
        if (texto.isEmpty() || frontera.isEmpty())
            return;
        const QStringList e = texto.split(frontera);
        const qsizetype n = e.size();
        // Rows go in from position 0, ahead of any already there, since this function does not
        // clear the list itself.
        int fila = 0;
        // A record is seven fields, and the piece after the last separator belongs to none. Two
        // records give 15 pieces: s takes 0 and 7 and stops at 14.
        for (qsizetype s = 0; s < n - 1; s += 7) {
            if (s + 6 >= n)
                break; // a record cut short
            bool ok = false;
            // The outcome and the size are both checked before the row is made, so a malformed
            // record ends the filling without leaving a half-filled row.
            const int resultado = e[s + 6].trimmed().toInt(&ok);
            if (!ok || resultado < 0 || resultado > 255)
                break;
            const double tamano = e[s + 3].trimmed().toDouble(&ok);
            if (!ok)
                break;
            QTreeWidgetItem *item = NuevaFila(lista, fila++, e[s]);
            VistaInforme::PonerIcono(item, resultado == 0 ? QStringLiteral("11") : QStringLiteral("12"));
            item->setText(1, e[s + 1]);
            item->setText(2, e[s + 2]);
            item->setText(3, Utilidades::FormatearTamano(tamano, 2, 2, false));
            static const QStringList kResultados {
                QStringLiteral("Copia OK"), QStringLiteral("Errores en la copia"), QStringLiteral("Copia incompleta")};
            // Outcomes 0 to 2 have a text; 3 to 255 are accepted but leave the cell empty, with
            // the same icon as 1 and 2.
            item->setText(4, resultado < kResultados.size() ? kResultados[resultado] : QString());
            // Fields 4 and 5 are not shown; they travel with the row as one text joined by a
            // comma, which whoever reads the tag has to split.
            item->setData(0, VistaInforme::RolEtiqueta, e[s + 4] + QLatin1Char(',') + e[s + 5]);
        }
        // The date, the counts, the size and the outcome read whole in any font.
        Utilidades::AnchoMinimoColumnas(lista, lista->header(), {1, 2, 3, 4});
    } catch (const std::exception &) {
        // The filling stops; the rows already in stay.
    }
}

// A null answer has two causes. A refusal is shown to the user and sets *rechazada; an exception
// is silent and leaves it false. The flag is optional, so it is tested before each write.
nuvex::CatalogoCopiaPtr ObtenerCatalogoCopia(const SesionBqz &sesion, const QString &idBackup, bool *rechazada)
{
    if (rechazada)
        *rechazada = false;
    PunteroOcupado puntero;
    try {
        const nuvex::ClientePeticionesPtr propio = Cliente(sesion);
        nuvex::ClientePeticiones &cliente = *propio;
        // Text that is not a number converts to 0 and is asked for as such.
        nuvex::CatalogoCopiaPtr contenido = nuvex::ListadoPorPaginas::Leer(cliente, idBackup.toLongLong(), false);
        if (!contenido) {
            // An empty catalogue would pass for an empty stored copy.
            if (rechazada)
                *rechazada = true;
            MostrarErrorPeticion(cliente, TitularErrorEnComunicacion());
        }
        return contenido;
    } catch (const std::exception &) {
        return nullptr;
    }
}

void CargarListaRegistros(const SesionBqz &sesion, const QDate &desde, const QDate &hasta, QTreeWidget *lista,
    bool info, bool avisos, bool errores, const std::shared_ptr<dao::Database> &bd)
{
    // Cleared before the request, so after a refusal or an early failure the list is empty and
    // does not show records of an earlier query.
    lista->clear();
    PunteroOcupado puntero;
    try {
        const nuvex::ClientePeticionesPtr propio = Cliente(sesion);
        nuvex::ClientePeticiones &cliente = *propio;
        SubidaRegistrosLocales subida(bd);
        if (bd)
            subida.Preparar();
        // Remembered before the request, because the purge after it must run only if the local
        // records really went out.
        const bool enviado = subida.DebeEnviarse();
        if (enviado)
            cliente.AgregarParametro(QStringLiteral("datoslog"), subida.Texto());
        cliente.AgregarParametro(QStringLiteral("fecha_desde"), Dia(desde));
        cliente.AgregarParametro(QStringLiteral("fecha_hasta"), Dia(hasta));
        const auto bandera = [](bool valor) { return valor ? QStringLiteral("1") : QStringLiteral("0"); };
        cliente.AgregarParametro(QStringLiteral("log_mostrar_info"), bandera(info));
        cliente.AgregarParametro(QStringLiteral("log_mostrar_avisos"), bandera(avisos));
        cliente.AgregarParametro(QStringLiteral("log_mostrar_errores"), bandera(errores));
        cliente.setComando(QStringLiteral("CCL"));
        if (!cliente.Ejecutar()) {
            MostrarErrorPeticion(cliente, TitularErrorEnComunicacion());
            return;
        }
        // Only the records that went: one the scheduler saved meanwhile stays.
        // The service has them now, so a purge that fails must neither hide
        // its answer nor pass in silence; the records go again with the next
        // query, and the service keeps one copy of a record it already holds.
        QString purgaFallida;
        if (enviado) {
            try {
                subida.Confirmar();
            } catch (const std::exception &e) {
                purgaFallida = QString::fromUtf8(e.what());
            }
        }
        // Runs when the block is left, even if filling the list throws, so the notice of a failed
        // purge comes after the rows and is not lost. It refers to purgaFallida, which therefore
        // has to be declared before it.
        const auto avisarPurga = qScopeGuard([&purgaFallida] {
            if (purgaFallida.isEmpty())
                return;
            Puntero::Normal();
            Utilidades::MostrarMensaje(
                QStringLiteral("Los registros locales se enviaron al servicio, pero no se pudieron borrar de este "
                               "equipo:\r\n\r\n")
                    + purgaFallida
                    + QStringLiteral("\r\n\r\nSe volverán a enviar en la próxima consulta; el servicio no los "
                                     "duplicará."),
                Utilidades::Indicadores::IconoAviso | Utilidades::Indicadores::Aceptar);
        });

        VistaInforme::AsegurarColumnas(lista,
            {QStringLiteral("Id. Registro"), QStringLiteral("Fecha y Hora"), QStringLiteral("Descripción"),
                QStringLiteral("Usuario"), QStringLiteral("Equipo")});
        // Each record ends with the separator, so the last piece is not a record and the loop
        // stops one short: two records give three pieces, of which 0 and 1 are read.
        const QStringList registros = cliente.Respuesta()->Valor(QStringLiteral("listacablog")).split(kFinRegistro);
        for (qsizetype i = 0; i + 1 < registros.size(); ++i) {
            const QStringList f = registros[i].split(kCRLF);
            // The highest field read below is f[8], so a record needs at least nine.
            if (f.size() < 9)
                break; // a record that does not fit ends the list
            const QString codigo = f[2];
            QString icono;
            QString descripcion = f[1];
            // The first character of the code decides the kind: "204" gets icon "h" and the prefix
            // "Aviso en ". Any other start leaves the description as it came and the icon empty.
            if (codigo.startsWith(QLatin1Char('1'))) {
                icono = QStringLiteral("g");
            } else if (codigo.startsWith(QLatin1Char('2'))) {
                icono = QStringLiteral("h");
                descripcion = QStringLiteral("Aviso en ") + f[1];
            } else if (codigo.startsWith(QLatin1Char('3'))) {
                icono = QStringLiteral("i");
                descripcion = QStringLiteral("Error en ") + f[1];
            }
            auto *fila = new QTreeWidgetItem;
            fila->setText(0, codigo);
            // The fields do not come in column order: the date column takes f[8], the user f[4]
            // and the computer f[3].
            fila->setText(1, f[8]);
            fila->setText(2, descripcion);
            fila->setText(3, f[4]);
            fila->setText(4, f[3]);
            // f[0] is kept as the row's tag and not shown; the first column displays the code
            // instead.
            fila->setData(0, VistaInforme::RolEtiqueta, f[0]);
            lista->addTopLevelItem(fila);
            VistaInforme::PonerIcono(fila, icono);
        }
        // The code with its icon and the date with its seconds read whole in any font.
        Utilidades::AnchoMinimoColumnas(lista, lista->header(), {0, 1});
    } catch (const std::exception &) {
        // The procedure stops; rows already added stay. A failure before the
        // request sends nothing and deletes nothing.
    }
}

// Unlike the list loaders, this one reports exceptions as well as refusals. Null means that
// nothing was loaded and that the user has been told.
nuvex::RegistroPtr ObtenerDetalleLog(const SesionBqz &sesion, const QString &idLog)
{
    PunteroOcupado puntero;
    try {
        const nuvex::ClientePeticionesPtr propio = Cliente(sesion);
        nuvex::ClientePeticiones &cliente = *propio;
        cliente.setComando(QStringLiteral("CL"));
        cliente.AgregarParametro(QStringLiteral("idlog"), idLog);
        if (!cliente.Ejecutar()) {
            MostrarErrorPeticion(cliente, TitularErrorEnComunicacion());
            return nullptr;
        }
        auto registro = std::make_shared<nuvex::Registro>();
        // If the text cannot be loaded and this throws, the partly read record is dropped and null
        // is returned.
        registro->CargarDesdeTexto(cliente.Respuesta()->Valor(QStringLiteral("mclog")));
        return registro;
    } catch (const Utilidades::ErrorEjecucion &e) {
        // Restores the pointer before the box opens; the general handler comes last so that
        // numbered errors keep their number.
        Puntero::Normal();
        MostrarErrorEjecucion(e.Numero(), e.Descripcion());
    } catch (const nuvex::Error &e) {
        Puntero::Normal();
        MostrarErrorEjecucion(e.Numero(), e.Descripcion());
    } catch (const std::exception &e) {
        Puntero::Normal();
        MostrarErrorEjecucion(0, QString::fromUtf8(e.what()));
    }
    return nullptr;
}

// With a task, its whole serialised form is sent and nombreCatalogo is ignored; without one, only
// the catalogue's name goes. A refusal is shown but not returned, so the caller cannot tell it
// from success.
void EnviarTarea(const SesionBqz &sesion, const nuvex::TareaProgramadaPtr &tarea, const QString &nombreCatalogo)
{
    const nuvex::ClientePeticionesPtr propio = Cliente(sesion);
    nuvex::ClientePeticiones &cliente = *propio;
    cliente.setComando(QStringLiteral("GT"));
    if (tarea)
        cliente.AgregarParametro(QStringLiteral("tarea"), tarea->Serializado());
    else
        cliente.AgregarParametro(QStringLiteral("catalogo"), nombreCatalogo);
    if (!cliente.Ejecutar())
        MostrarErrorPeticion(cliente, TitularErrorDeComunicacion());
}

// True only when the service accepted the values. A refusal is shown and gives false, while
// exceptions, such as one from Puerto16 for a port that is not a number, pass to the caller.
bool GuardarConfigServidor(SesionBqz &sesion, const nuvex::Configuracion &config, const QString &excesoCuota)
{
    PunteroOcupado puntero;
    // An existing client is used as it stands: its hosts, user and password are not refreshed from
    // config, which then supplies only the notification values below.
    if (!sesion.objCom) {
        // Kept at once: a fault while it is filled leaves it in place, as it
        // would stay until the next Config2Com anyway.
        sesion.objCom = std::make_shared<nuvex::ClientePeticiones>();
        nuvex::ClientePeticiones &nuevo = *sesion.objCom;
        nuevo.HostPrincipal()->setIP(config.Servidor());
        nuevo.HostPrincipal()->setAppSM(config.AppSufijo());
        nuevo.HostPrincipal()->setPuerto(Puerto16(config.Puerto()));
        nuevo.HostAlternativo()->setIP(config.ServidorAlt());
        nuevo.HostAlternativo()->setAppSM(config.AppSufijoAlt());
        nuevo.HostAlternativo()->setPuerto(Puerto16(config.PuertoAlt()));
        nuevo.setUsuario(config.Usuario());
        // Settings without a service password give the client an empty one.
        nuevo.setClave(config.ClaveServicio() ? config.ClaveServicio()->Valor() : QString());
        nuevo.setRepositorioLocal(nuvex::ClientePeticiones::RepositorioLocalDe(MainMod::CarpetaProgramas()));
        nuevo.setCertificadoCA(nuvex::ClientePeticiones::CertificadoCADe(MainMod::CarpetaProgramas()));
        Utilidades::CargarHosts(nuevo, config);
    }
    const nuvex::ClientePeticionesPtr propio = sesion.objCom;
    nuvex::ClientePeticiones &cliente = *propio;
    cliente.setComando(QStringLiteral("GCSM"));
    cliente.AgregarParametro(QStringLiteral("grupoa_email"), config.EmailGrupoA());
    cliente.AgregarParametro(QStringLiteral("grupoa_prop_noti"), QString::number(config.PropNotiGrupoA()));
    cliente.AgregarParametro(QStringLiteral("grupob_email"), config.EmailGrupoB());
    cliente.AgregarParametro(QStringLiteral("grupob_prop_noti"), QString::number(config.PropNotiGrupoB()));
    // Sent just as the caller wrote it; its content is not checked here.
    cliente.AgregarParametro(QStringLiteral("exceso_cuota"), excesoCuota);
    if (cliente.Ejecutar())
        return true;
    MostrarErrorPeticion(cliente, TitularErrorDeComunicacion());
    return false;
}

} // namespace UtilsGUI
