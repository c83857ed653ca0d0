/*
 * Turns each static picker call into one request and hands it to the instance in place at that
 * moment, so replacing the instance changes the answers from the next call on. The calls for a
 * single path reduce the answered list to its first entry, while the call for several files passes
 * the list on whole. The instance sits behind one holder for the whole process, whose factory
 * makes the console one.
 */
#include "plataforma/DialogosArchivo.h"

#include "plataforma/Costura.h"

#include <cstdio>

namespace plataforma {

namespace {

// Without a display nobody can choose: the request is kept on standard error
// and answered as cancelled, which every caller handles.
class DialogosConsola : public DialogosArchivo
{
public:
    QStringList Elegir(const Peticion &peticion) override
    {
        const QByteArray texto
            = QStringLiteral("[%1] sin pantalla para elegir: se cancela\n").arg(peticion.titulo).toUtf8();
        // Written by length and not as a format string, so a percent sign in the title comes out
        // as it stands.
        std::fwrite(texto.constData(), 1, static_cast<size_t>(texto.size()), stderr);
        std::fflush(stderr);
        return {};
    }
};

Costura<DialogosArchivo> &Holder()
{
    // Built at the first call, so code that runs during static initialization can already use it.
    static Costura<DialogosArchivo> costura([] { return std::make_shared<DialogosConsola>(); });
    return costura;
}

QString Primera(const QStringList &rutas)
{
    // first() needs a non-empty list; a cancelled request becomes a null QString, for which the
    // caller's isEmpty() test holds.
    return rutas.isEmpty() ? QString() : rutas.first();
}

DialogosArchivo::Peticion Nueva(DialogosArchivo::Tipo tipo, QWidget *propietario, const QString &titulo,
    const QString &carpeta, const QString &filtro = QString(), const QString &sufijo = QString())
{
    DialogosArchivo::Peticion p;
    p.tipo = tipo;
    p.propietario = propietario;
    p.titulo = titulo;
    p.carpeta = carpeta;
    p.filtro = filtro;
    p.sufijo = sufijo;
    return p;
}

} // namespace

DialogosArchivo::~DialogosArchivo() = default;

QString DialogosArchivo::AbrirArchivo(
    QWidget *propietario, const QString &titulo, const QString &carpeta, const QString &filtro)
{
    return Primera(Actual()->Elegir(Nueva(Tipo::Abrir, propietario, titulo, carpeta, filtro)));
}

QStringList DialogosArchivo::AbrirArchivos(
    QWidget *propietario, const QString &titulo, const QString &carpeta, const QString &filtro)
{
    return Actual()->Elegir(Nueva(Tipo::AbrirVarios, propietario, titulo, carpeta, filtro));
}

QString DialogosArchivo::GuardarArchivo(
    QWidget *propietario, const QString &titulo, const QString &carpeta, const QString &filtro, const QString &sufijo)
{
    return Primera(Actual()->Elegir(Nueva(Tipo::Guardar, propietario, titulo, carpeta, filtro, sufijo)));
}

QString DialogosArchivo::ElegirCarpeta(QWidget *propietario, const QString &titulo, const QString &carpeta)
{
    // Filter and suffix keep their empty defaults in the request.
    return Primera(Actual()->Elegir(Nueva(Tipo::Carpeta, propietario, titulo, carpeta)));
}

std::shared_ptr<DialogosArchivo> DialogosArchivo::Actual()
{
    return Holder().Actual();
}

void DialogosArchivo::Establecer(std::shared_ptr<DialogosArchivo> dialogos)
{
    Holder().Establecer(std::move(dialogos));
}

} // namespace plataforma
