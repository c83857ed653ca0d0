#!/usr/bin/env python3
"""Memory of salvix-servidor under many read requests at once.

Starts the server program on 127.0.0.1 (HTTP) over a fresh repository with
one account that holds a few stored copies, then opens 200 connections from
14 loopback addresses (127.0.0.2 to 127.0.0.15) that send ODS and LC back to
back on kept-alive connections, each with the session token, for 20 s.
Prints the server's peak resident size (VmHWM), its most threads, and the
requests answered.

    bench/servicio-memoria.py --servidor build/bin/salvix-servidor
"""

import argparse
import importlib.util
import json
import os
import shutil
import sys
import tempfile
import threading
import time

_AQUI = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("hostil", os.path.join(_AQUI, "servicio-hostil.py"))
hostil = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(hostil)


def pedir(c, cuerpo, cerrar=False):
    c.enviar(hostil.peticion(cuerpo, cerrar))
    estado, datos = c.respuesta()
    respuesta = json.loads(datos)
    if estado != 200 or not respuesta.get("ok"):
        raise RuntimeError("respuesta inesperada: %d %r" % (estado, datos[:200]))
    return respuesta


def sembrar(puerto, copias, archivos):
    """A session, and `copias` stored copies of `archivos` files each (a
    connection for each: the server ends one after 100 requests)."""
    c = hostil.Conexion(puerto, False)
    try:
        sesion = pedir(c, {"comando": "CON", "usuario": hostil.USUARIO, "clave": hostil.CLAVE})["sesion"]
    finally:
        c.cerrar()
    for n in range(copias):
        c = hostil.Conexion(puerto, False)
        try:
            ibk = pedir(c, {"comando": "IBK", "sesion": sesion, "parametros": {"nombre_catalogo": "Datos%d" % (n % 4)}})
            id_backup = ibk["campos"]["id_backup"]
            lote = [{"ruta": "/datos/c%d/archivo-%05d.txt" % (n, i), "tipo_copia": "Completa", "id_clave": "k1",
                     "algoritmo": "AES256", "piezas": "", "tamano_real": "0", "fh_modificado": "2024-05-01 08:30:00"}
                    for i in range(archivos)]
            pedir(c, {"comando": "SAR", "sesion": sesion,
                      "parametros": {"id_backup": id_backup, "archivos": json.dumps(lote)}})
            registro = "1002\t2024-05-10 10:00:00\t%s\tPC-1\tCopia\r\n1\t2024-05-10 10:00:00\tinicio" % hostil.USUARIO
            pedir(c, {"comando": "FBK", "sesion": sesion,
                      "parametros": {"id_backup": id_backup, "resultado": "0", "log": registro}})
        finally:
            c.cerrar()
    return sesion


def cliente(puerto, origen, sesion, parar, cuenta, fallos):
    peticiones = [{"comando": "ODS", "sesion": sesion},
                  {"comando": "LC", "sesion": sesion,
                   "parametros": {"fecha_desde": "2000-01-01", "fecha_hasta": "2100-12-31"}}]
    n = 0
    while not parar.is_set():
        c = None
        try:
            c = hostil.Conexion(puerto, False, origen)
            while not parar.is_set():
                pedir(c, peticiones[n % 2])
                n += 1
                cuenta[0] += 1
        except (OSError, ConnectionError, RuntimeError, ValueError):
            # The server ends a kept-alive connection after its requests or
            # when others wait: open another.
            fallos[0] += 1
        finally:
            if c:
                c.cerrar()


def estado(pid):
    valores = {}
    with open("/proc/%d/status" % pid) as f:
        for linea in f:
            nombre, _, valor = linea.partition(":")
            valores[nombre] = valor.strip()
    return int(valores["VmHWM"].split()[0]) // 1024, int(valores["VmRSS"].split()[0]) // 1024, int(valores["Threads"])


def main():
    argumentos = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    argumentos.add_argument("--servidor", required=True, help="the salvix-servidor program")
    argumentos.add_argument("--segundos", type=float, default=20)
    argumentos.add_argument("--conexiones", type=int, default=200)
    argumentos.add_argument("--direcciones", type=int, default=14)
    argumentos.add_argument("--copias", type=int, default=40, help="stored copies of the account")
    argumentos.add_argument("--archivos", type=int, default=200, help="files of each stored copy")
    a = argumentos.parse_args()
    if a.direcciones < 1 or a.direcciones > 200:
        sys.exit("--direcciones: 1 to 200 loopback addresses")
    carpeta = tempfile.mkdtemp(prefix="salvix-memoria-")
    proceso = None
    try:
        proceso, puerto = hostil.preparar(a.servidor, carpeta, False)
        sesion = sembrar(puerto, a.copias, a.archivos)
        parar = threading.Event()
        cuenta, fallos = [0], [0]
        hilos = [threading.Thread(target=cliente,
                                  args=(puerto, "127.0.0.%d" % (2 + i % a.direcciones), sesion, parar, cuenta, fallos),
                                  daemon=True)
                 for i in range(a.conexiones)]
        for h in hilos:
            h.start()
        mas_hilos = 0
        fin = time.monotonic() + a.segundos
        while time.monotonic() < fin:
            mas_hilos = max(mas_hilos, estado(proceso.pid)[2])
            time.sleep(0.2)
        parar.set()
        for h in hilos:
            h.join(10)
        pico, residente, _ = estado(proceso.pid)
        print("conexiones %d desde %d direcciones, %.0f s: %d respuestas (%.0f/s), %d conexiones reabiertas"
              % (a.conexiones, a.direcciones, a.segundos, cuenta[0], cuenta[0] / a.segundos, fallos[0]))
        print("pico residente %d MB, residente al final %d MB, hilos como mucho %d" % (pico, residente, mas_hilos))
    finally:
        if proceso:
            proceso.terminate()
            proceso.wait(30)
        shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
