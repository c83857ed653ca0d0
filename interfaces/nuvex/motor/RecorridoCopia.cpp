#include "nuvex/motor/RecorridoCopia.h"

#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/base/Error.h"
#include "nuvex/base/NombreDisco.h"
#include "nuvex/catalogo/RutaCatalogo.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace nuvex {

RecorridoCopia::RecorridoCopia(
    CatalogoCopiaPtr catalogo, std::shared_ptr<AplicacionesIntegradas> aplicaciones, InformeMotor &informe)
    : m_catalogo(std::move(catalogo))
    , m_aplicaciones(std::move(aplicaciones))
    , m_informe(informe)
{
}

void RecorridoCopia::Recorrer()
{
    Resolver();
    ConsultarTodos();
}

void RecorridoCopia::Resolver()
{
    const QList<CatalogoCopia::EntradaEfectiva> entradas = m_catalogo->EntradasEfectivas();
    QSet<QString> excluidosDisco;
    auto anadir = [&](const QString &ruta, const QString &disco, qint64 tamano,
                      const ExploradorCarpetas::Archivo *leido = nullptr) {
        archivos.append({ruta, disco, tamano});
        m_leidos.push_back(leido ? std::optional(DatosArchivo::Desde(leido->modo, leido->tamano, leido->instanteNs,
                               leido->creacionNs, leido->cambioNs, leido->inodo))
                                 : std::nullopt);
    };

    for (const CatalogoCopia::EntradaEfectiva &e : entradas) {
        if (e.tipo == CatalogoCopia::TipoEntrada::Excluida)
            continue;
        if (e.raiz)
            raices.append(e);
        const bool opcional = e.carpeta && e.carpeta->MostrarSiNoExiste();
        struct stat raiz
        {
        };
        // By the name's bytes: QFileInfo cannot name a folder that is not UTF-8.
        if (e.raiz && (::stat(NombreDisco::Bytes(e.rutaDisco).constData(), &raiz) != 0 || !S_ISDIR(raiz.st_mode))) {
            const QString texto
                = QStringLiteral("La carpeta \"%1\" del catálogo no existe o no está disponible").arg(e.ruta);
            if (opcional)
                m_informe.Aviso(texto);
            else
                m_informe.Error(texto);
        }
        // Database pseudo-files named in the entry.
        if (e.tipo == CatalogoCopia::TipoEntrada::Archivos) {
            for (const QString &nombre : e.archivos) {
                const bool marca = RutaCatalogo::TieneMarcaBaseDatos(nombre);
                const QString ruta = RutaCatalogo::Unir(e.ruta, nombre);
                if (marca && RutaAlmacenada::EsSqlServer(nombre)) {
                    m_informe.Error(QStringLiteral("Error en %1: las bases de datos de SQL Server no se pueden copiar "
                                                   "en este equipo")
                                        .arg(ruta));
                    continue;
                }
                QString sinMarca = nombre;
                sinMarca.remove(QLatin1String("[:.ACCESS.:]"));
                const QString disco = RutaCatalogo::Unir(e.rutaDisco, sinMarca);
                struct stat st
                {
                };
                if (::lstat(NombreDisco::Bytes(disco).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
                    m_informe.Error(
                        QStringLiteral("Error en %1: el archivo no existe").arg(RutaCatalogo::Unir(e.ruta, sinMarca)));
                    continue;
                }
                if (marca)
                    anadir(RutaCatalogo::Unir(e.ruta, sinMarca), disco, qint64(st.st_size));
            }
        }
        // The data items of an application's management data.
        if (e.datosGestion && m_aplicaciones) {
            AplicacionIntegradaPtr aplicacion;
            try {
                aplicacion = m_aplicaciones->Aplicacion(e.rutaDisco);
            } catch (const Error &) {
            }
            if (aplicacion) {
                for (const ElementoAplicacionPtr &elemento : aplicacion->Elementos()) {
                    if (!elemento || elemento->DocumentoExterno())
                        continue;
                    const bool excluido = e.excluidos.contains(elemento->Clave());
                    if (aplicacion->EsSQLServer()) {
                        if (!excluido)
                            m_informe.Error(QStringLiteral("Error en %1: las bases de datos de SQL Server no se pueden "
                                                           "copiar en este equipo")
                                                .arg(RutaCatalogo::Unir(e.ruta, elemento->Clave())));
                    } else if (excluido && !elemento->Archivo().isEmpty()) {
                        excluidosDisco.insert(RutaCatalogo::Unir(e.rutaDisco, elemento->Archivo()));
                    }
                }
            }
        }
    }

    QSet<QString> carpetasVistas;
    m_catalogo->RecorrerSeleccion(
        [&](const CatalogoCopia::ArchivoSeleccionado &a) {
            if (a.clase == ExploradorCarpetas::Clase::Carpeta) {
                AnadirCarpeta(a.ruta, a.rutaDisco, &carpetasVistas);
            } else if (!excluidosDisco.contains(a.rutaDisco)) {
                anadir(a.ruta, a.rutaDisco, a.tamano, a.leido);
            }
            return !m_informe.Cancelado();
        },
        [&](const CatalogoCopia::Omision &o) {
            if (!excluidosDisco.contains(o.rutaDisco))
                omisiones.append({o.rutaDisco, o.motivo, o.grave});
        });
    m_informe.Seguir();
    Ordenar();
    std::sort(carpetas.begin(), carpetas.end(), [](const Carpeta &a, const Carpeta &b) { return a.ruta < b.ruta; });
}

// In path order, the order in which the stored copy lists them: a restore
// then finds the files that share a piece next to each other. A path two
// entries take is kept as the first one took it. The sort works on views of
// the paths beside their places, side by side in one array: going through
// the list's entries to their texts at every comparison took three times as
// long (a tenth of a backup of 100,000 files that had nothing to copy).
void RecorridoCopia::Ordenar()
{
    struct Clave
    {
        QStringView ruta;
        qsizetype indice;
    };
    std::vector<Clave> orden;
    orden.reserve(std::size_t(archivos.size()));
    for (qsizetype i = 0; i < archivos.size(); ++i)
        orden.push_back({archivos[i].ruta, i});
    std::sort(orden.begin(), orden.end(), [](const Clave &a, const Clave &b) {
        const int c = a.ruta.compare(b.ruta);
        return c < 0 || (c == 0 && a.indice < b.indice);
    });
    QList<Archivo> ordenados;
    ordenados.reserve(archivos.size());
    std::vector<std::optional<DatosArchivo>> leidos;
    leidos.reserve(orden.size());
    for (std::size_t k = 0; k < orden.size(); ++k) {
        // The views stay valid: moving an entry's path moves its text's owner, not the text.
        if (k > 0 && orden[k].ruta == orden[k - 1].ruta)
            continue;
        const qsizetype i = orden[k].indice;
        ordenados.append(std::move(archivos[i]));
        leidos.push_back(std::move(m_leidos[std::size_t(i)]));
    }
    archivos = std::move(ordenados);
    m_leidos = std::move(leidos);
}

// A folder's mode and moment are read as the walk passes, before any of its
// files is read: reading never changes them.
void RecorridoCopia::AnadirCarpeta(const QString &ruta, const QString &disco, QSet<QString> *vistas)
{
    if (vistas->contains(ruta))
        return;
    vistas->insert(ruta);
    DatosArchivo datos;
    int error = 0;
    if (!DatosArchivo::Consultar(disco, &datos, &error)) {
        omisiones.append({disco,
            QStringLiteral("no se puede consultar la carpeta: %1").arg(QString::fromLocal8Bit(std::strerror(error))),
            false});
        return;
    }
    carpetas.append({ruta, datos.modo & 07777, datos.instanteNs, disco});
}

// The state of every file the walk did not read already (those an entry
// names), asked for on a few threads at once when there are many.
void RecorridoCopia::ConsultarTodos()
{
    const qsizetype n = archivos.size();
    previos.assign(std::size_t(n), DatosArchivo {});
    errores.assign(std::size_t(n), 0);
    std::vector<qsizetype> faltan;
    for (qsizetype i = 0; i < n; ++i) {
        if (m_leidos[std::size_t(i)])
            previos[std::size_t(i)] = *m_leidos[std::size_t(i)];
        else
            faltan.push_back(i);
    }
    m_leidos = {};
    const qsizetype m = qsizetype(faltan.size());
    const int hilos = int(std::clamp<qsizetype>(m / 2000, 1, 4));
    std::vector<std::thread> consultas;
    for (int h = 0; h < hilos; ++h) {
        consultas.emplace_back([this, h, hilos, m, &faltan] {
            for (qsizetype k = h; k < m; k += hilos) {
                const std::size_t i = std::size_t(faltan[std::size_t(k)]);
                if (!DatosArchivo::Consultar(archivos[qsizetype(i)].disco, &previos[i], &errores[i]))
                    previos[i] = DatosArchivo {};
                else if (!previos[i].Copiable())
                    errores[i] = 0;
            }
        });
    }
    for (std::thread &t : consultas)
        t.join();
}

} // namespace nuvex
