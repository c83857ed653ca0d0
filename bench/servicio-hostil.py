#!/usr/bin/env python3
"""Availability of salvix-servidor under misbehaving connections.

Starts the server program on 127.0.0.1 over a fresh repository (HTTP, and
HTTPS with a self-made certificate), opens 32 misbehaving connections of one
kind from other loopback addresses, and meanwhile times a valid log-on (CON
with the password, on a new connection) from 127.0.0.1. Prints, for every
kind, the slowest valid answer and how many of the misbehaving connections
the server had closed by the end.

    bench/servicio-hostil.py --servidor build/bin/salvix-servidor

For "seguidas" the last column counts every connection the server ended
(each is opened again at once), so it may pass 32.

The kinds: headers trickled one line every 2 s; a body trickled 16 bytes
every 2 s; a request half sent, then silence; TCP connections that never
start their TLS handshake (HTTPS only); kept-alive connections sending
requests back to back (unknown paths and refused session tokens). Each kind
runs once with every misbehaving connection from one address (127.0.0.2)
and once from 32 addresses (127.0.0.2 to 127.0.0.33).
"""

import argparse
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

USUARIO = "banco"
CLAVE = "clave-banco-1"
HOSTILES = 32


def preparar(servidor, carpeta, seguro):
    repo = os.path.join(carpeta, "repo")
    subprocess.run([servidor, "cuenta", "--repositorio", repo, "--usuario", USUARIO, "--cuota", "1000000000"],
                   input=(CLAVE + "\n").encode(), check=True)
    orden = [servidor, "serve", "--repositorio", repo, "--escuchar", "127.0.0.1:0"]
    if seguro:
        cert, clave = os.path.join(carpeta, "cert.pem"), os.path.join(carpeta, "clave.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", clave, "-out", cert,
                        "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
        orden += ["--certificado", cert, "--clave", clave]
    proceso = subprocess.Popen(orden, stdout=subprocess.PIPE)
    puerto = int(proceso.stdout.readline())
    return proceso, puerto


class Conexion:
    """A socket from a chosen source address, through TLS when asked."""

    def __init__(self, puerto, seguro, origen="127.0.0.1", saludar=True):
        crudo = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        crudo.bind((origen, 0))
        crudo.settimeout(30)
        crudo.connect(("127.0.0.1", puerto))
        self.s = crudo
        if seguro and saludar:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            ctx.check_hostname = False
            ctx.verify_mode = ssl.CERT_NONE
            self.s = ctx.wrap_socket(crudo)

    def enviar(self, datos):
        self.s.sendall(datos)

    def respuesta(self):
        """One HTTP answer: (status, body)."""
        datos = b""
        while b"\r\n\r\n" not in datos:
            trozo = self.s.recv(65536)
            if not trozo:
                raise ConnectionError("cerrada")
            datos += trozo
        cabecera, _, cuerpo = datos.partition(b"\r\n\r\n")
        longitud = 0
        for linea in cabecera.split(b"\r\n")[1:]:
            nombre, _, valor = linea.partition(b":")
            if nombre.strip().lower() == b"content-length":
                longitud = int(valor)
        while len(cuerpo) < longitud:
            trozo = self.s.recv(65536)
            if not trozo:
                raise ConnectionError("cerrada")
            cuerpo += trozo
        return int(cabecera.split(b" ")[1]), cuerpo[:longitud]

    def cerrar(self):
        try:
            self.s.close()
        except OSError:
            pass


def peticion(cuerpo, cerrar=True):
    datos = json.dumps(cuerpo).encode()
    return (b"POST /salvix/peticion HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            + (b"Connection: close\r\n" if cerrar else b"")
            + b"Content-Length: " + str(len(datos)).encode() + b"\r\n\r\n" + datos)


def valida(puerto, seguro):
    """Seconds a log-on from 127.0.0.1 takes, connection and handshake included."""
    inicio = time.monotonic()
    c = Conexion(puerto, seguro)
    try:
        c.enviar(peticion({"comando": "CON", "usuario": USUARIO, "clave": CLAVE}))
        estado, cuerpo = c.respuesta()
        if estado != 200 or not json.loads(cuerpo).get("ok"):
            raise RuntimeError("respuesta inesperada: %d %r" % (estado, cuerpo[:200]))
    finally:
        c.cerrar()
    return time.monotonic() - inicio


def hostil(tipo, puerto, seguro, origen, parar, cerradas):
    try:
        c = Conexion(puerto, seguro, origen, saludar=tipo != "sin-saludo-tls")
    except OSError:
        cerradas.append(1)
        return
    try:
        if tipo == "cabeceras-goteo":
            c.enviar(b"POST /salvix/peticion HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            n = 0
            while not parar.wait(2):
                c.enviar(b"X-Goteo-%d: a\r\n" % n)
                n += 1
        elif tipo == "cuerpo-goteo":
            c.enviar(b"POST /salvix/peticion HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n")
            while not parar.wait(2):
                c.enviar(b"{\"comando\":\"CON\"")
        elif tipo == "a-medias":
            c.enviar(b"POST /salvix/peticion HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n{\"com")
            parar.wait()
        elif tipo == "sin-saludo-tls":
            parar.wait()
        elif tipo == "seguidas":
            # A connection the server ends is opened again at once; every
            # end counts.
            falsa = peticion({"comando": "CON", "sesion": "e" * 64}, cerrar=False)
            perdida = b"GET /nada HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
            while not parar.is_set():
                try:
                    c.enviar(falsa)
                    c.respuesta()
                    c.enviar(perdida)
                    c.respuesta()
                except (OSError, ConnectionError, ssl.SSLError):
                    cerradas.append(1)
                    c.cerrar()
                    c = Conexion(puerto, seguro, origen)
            return
        # Still open? A connection the server ended reads what it answered
        # (a 400, say) and then its end, or an error, at once.
        c.s.settimeout(0.5)
        try:
            while c.s.recv(65536):
                pass
            cerradas.append(1)
        except (socket.timeout, ssl.SSLWantReadError):
            pass
    except (OSError, ConnectionError, ssl.SSLError):
        cerradas.append(1)
    finally:
        c.cerrar()


def medir(tipo, puerto, seguro, origenes, segundos):
    parar = threading.Event()
    cerradas = []
    hilos = []
    for i in range(HOSTILES):
        origen = "127.0.0.%d" % (2 + (i % origenes))
        h = threading.Thread(target=hostil, args=(tipo, puerto, seguro, origen, parar, cerradas), daemon=True)
        h.start()
        hilos.append(h)
    time.sleep(2)  # the misbehaving connections settle in
    tiempos = []
    fin = time.monotonic() + segundos
    while time.monotonic() < fin:
        try:
            tiempos.append(valida(puerto, seguro))
        except (OSError, ConnectionError, RuntimeError) as e:
            tiempos.append(float("inf"))
            print("  valid request failed: %s" % e, file=sys.stderr)
        time.sleep(0.5)
    parar.set()
    for h in hilos:
        h.join(10)
    return max(tiempos), sorted(tiempos)[len(tiempos) // 2], len(tiempos), len(cerradas)


def main():
    argumentos = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    argumentos.add_argument("--servidor", required=True, help="the salvix-servidor program")
    argumentos.add_argument("--segundos", type=float, default=16, help="how long each kind runs")
    opciones = argumentos.parse_args()
    print("%-6s %-16s %-9s %10s %10s %8s %14s" % ("scheme", "kind", "addresses", "slowest s", "median s", "probes",
                                                 "closed by srv"))
    for seguro in (False, True):
        carpeta = tempfile.mkdtemp(prefix="salvix-hostil-")
        proceso, puerto = preparar(opciones.servidor, carpeta, seguro)
        try:
            tipos = ["cabeceras-goteo", "cuerpo-goteo", "a-medias", "seguidas"]
            if seguro:
                tipos.insert(3, "sin-saludo-tls")
            for tipo in tipos:
                for origenes in (1, HOSTILES):
                    lento, mediana, n, cerradas = medir(tipo, puerto, seguro, origenes, opciones.segundos)
                    print("%-6s %-16s %-9d %10.3f %10.3f %8d %11d/%d" % ("https" if seguro else "http", tipo, origenes,
                                                                        lento, mediana, n, cerradas, HOSTILES))
                    sys.stdout.flush()
        finally:
            proceso.terminate()
            proceso.wait(30)
            shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
