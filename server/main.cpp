// salvix-servidor: the service's HTTP(S) server and its account tool.
#include "server/AtencionHttp.h"
#include "server/OpcionesServidor.h"
#include "server/Servicio.h"
#include "server/ServidorProtegido.h"

#include <QCoreApplication>
#include <QString>

#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

void Error(const QString &texto)
{
    std::fprintf(stderr, "salvix-servidor: %s\n", qUtf8Printable(texto));
}

// The password comes from standard input, never from the command line
// (which every user of the machine can read); on a terminal it is not echoed.
QString LeerClave()
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios antes {};
    if (terminal) {
        ::tcgetattr(STDIN_FILENO, &antes);
        termios callado = antes;
        callado.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &callado);
        std::fputs("Clave: ", stderr);
    }
    std::string linea;
    std::getline(std::cin, linea);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        std::fputc('\n', stderr);
    }
    if (!linea.empty() && linea.back() == '\r')
        linea.pop_back();
    return QString::fromStdString(linea);
}

int Cuenta(const servicio::OpcionesServidor &o)
{
    const QString clave = LeerClave();
    servicio::Servicio servicio(o.repositorio);
    QString error;
    if (!servicio.CrearOActualizarCuenta(o.usuario, clave, o.cuota, &error)) {
        Error(error);
        return 1;
    }
    return 0;
}

int Contrato(const servicio::OpcionesServidor &o)
{
    const std::string texto {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    servicio::Servicio servicio(o.repositorio);
    QString error;
    if (!servicio.PonerContrato(QString::fromStdString(texto), &error)) {
        Error(error);
        return 1;
    }
    return 0;
}

servicio::PeticionHttp Convertir(const httplib::Request &req, const std::string &cuerpo)
{
    servicio::PeticionHttp p;
    p.metodo = QByteArray::fromStdString(req.method);
    p.ruta = QString::fromStdString(req.path);
    for (const auto &[nombre, valor] : req.params)
        p.consulta.insert(QString::fromStdString(nombre), QString::fromStdString(valor));
    p.sesion = QByteArray::fromStdString(req.get_header_value("X-Salvix-Sesion"));
    p.autorizacion = QByteArray::fromStdString(req.get_header_value("Authorization"));
    p.cuerpo = QByteArray(cuerpo.data(), qsizetype(cuerpo.size()));
    p.origen = QString::fromStdString(req.remote_addr);
    return p;
}

void Responder(
    servicio::AtencionHttp &atencion, const httplib::Request &req, const std::string &cuerpo, httplib::Response &res)
{
    const servicio::RespuestaHttp r = atencion.Atender(Convertir(req, cuerpo));
    res.status = r.estado;
    res.set_content(r.cuerpo.toStdString(), r.tipo.isEmpty() ? "text/plain" : r.tipo.constData());
}

int Servir(const servicio::OpcionesServidor &o)
{
    // SIGINT and SIGTERM are taken by one thread that stops the server; the
    // mask is set before any other thread exists, so all of them inherit it.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Every connection has a thread of its own, and the C library gave each
    // busy thread a heap of its own that keeps what its requests freed: 200
    // connections reading copy lists held 177 MB where four heaps hold 49.
    mallopt(M_ARENA_MAX, 4);

    auto servidor = std::make_unique<servicio::ServidorProtegido>();
    if (!o.certificado.isEmpty()) {
        std::string error;
        if (!servidor->UsarTls(
                o.certificado.toLocal8Bit().toStdString(), o.clave.toLocal8Bit().toStdString(), &error)) {
            Error(QString::fromStdString(error));
            return 1;
        }
    }
    servicio::Servicio servicio(o.repositorio, o.appSM);
    QString errorRepositorio;
    if (!servicio.Comprobar(&errorRepositorio)) {
        Error(QStringLiteral("no se puede usar el repositorio %1: %2").arg(o.repositorio, errorRepositorio));
        return 1;
    }
    servicio::AtencionHttp atencion(servicio);
    // The largest body is a lote of pieces; a request past its own ceiling
    // is refused by the service.
    servidor->set_payload_max_length(size_t(servicio::Servicio::kMaximoLote));
    const auto sinCuerpo
        = [&atencion](const httplib::Request &req, httplib::Response &res) { Responder(atencion, req, {}, res); };
    // Bodies are read here whatever their declared type: the library would
    // otherwise parse (and cut at 8 KiB) a body sent as a form.
    const auto conCuerpo
        = [&atencion](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &lector) {
              std::string cuerpo;
              bool excedido = false;
              const bool leido = lector([&](const char *datos, size_t n) {
                  if (cuerpo.size() + n > size_t(servicio::Servicio::kMaximoLote)) {
                      excedido = true;
                      return false;
                  }
                  cuerpo.append(datos, n);
                  return true;
              });
              // A body that did not arrive whole (too long, cut, malformed chunks)
              // is never handed on as if it were the request.
              if (!leido || excedido) {
                  if (excedido || res.status < 400)
                      res.status = excedido ? 413 : 400;
                  return;
              }
              Responder(atencion, req, cuerpo, res);
          };
    // A body is refused on the length it declares, before a byte of it is
    // read: read (or skipped), it would hold the connection until its
    // deadline. A length that is no number (a negative one) is malformed.
    servidor->set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        if (!req.has_header("Content-Length"))
            return httplib::Server::HandlerResponse::Unhandled;
        const std::string longitud = req.get_header_value("Content-Length");
        const bool cifras = !longitud.empty()
            && std::all_of(longitud.begin(), longitud.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (cifras && longitud.size() <= 18 && std::stoll(longitud) <= servicio::Servicio::kMaximoLote)
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = cifras ? 413 : 400;
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
    servidor->Get(".*", sinCuerpo);
    servidor->Post(".*", conCuerpo);
    servidor->Put(".*", conCuerpo);

    const std::string host = o.host.toStdString();
    const int puerto
        = o.puerto == 0 ? servidor->bind_to_any_port(host) : (servidor->bind_to_port(host, o.puerto) ? o.puerto : -1);
    if (puerto <= 0) {
        Error(QStringLiteral("no se puede escuchar en %1:%2").arg(o.host).arg(o.puerto));
        return 1;
    }
    QString hostPublico = o.hostPublico.isEmpty() ? o.host : o.hostPublico;
    // A workstation takes a bare address as HTTPS; a plain loopback service
    // says so, or every request after a log-on through IDC would fail. A
    // public name that is not loopback stands for a front that speaks TLS.
    if (o.certificado.isEmpty() && servicio::OpcionesServidor::EsLoopback(hostPublico))
        hostPublico = QStringLiteral("http://")
            + (hostPublico.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(hostPublico) : hostPublico);
    const servicio::Extremo publico {hostPublico, o.puertoPublico >= 0 ? o.puertoPublico : puerto, o.appSM};
    servicio.PonerExtremos(publico, publico);
    std::printf("%d\n", puerto);
    std::fflush(stdout);

    std::thread vigia([&servidor, senales] {
        int senal = 0;
        sigwait(&senales, &senal);
        servidor->stop();
    });
    const bool bien = servidor->listen_after_bind();
    // Wakes the watcher when the server ended by itself.
    pthread_kill(vigia.native_handle(), SIGTERM);
    vigia.join();
    return bien ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication aplicacion(argc, argv);
    QString error;
    const std::optional<servicio::OpcionesServidor> opciones
        = servicio::OpcionesServidor::Analizar(aplicacion.arguments().mid(1), &error);
    if (!opciones) {
        Error(error);
        std::fputs(qUtf8Printable(servicio::OpcionesServidor::Uso()), stderr);
        return 2;
    }
    switch (opciones->orden) {
    case servicio::OpcionesServidor::Orden::Cuenta:
        return Cuenta(*opciones);
    case servicio::OpcionesServidor::Orden::Contrato:
        return Contrato(*opciones);
    case servicio::OpcionesServidor::Orden::Servir:
        break;
    }
    return Servir(*opciones);
}
