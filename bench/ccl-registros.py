#!/usr/bin/env python3
"""An upload of many local log records (CCL datoslog) to salvix-servidor.

Starts the server program on 127.0.0.1 over a fresh repository with two
accounts, uploads N records (8,000 by default) for one of them, then the same
upload again (every record a repeat the service must find and skip), and
meanwhile times log-ons of the other account: they must not wait for the
upload.

    bench/ccl-registros.py --servidor build/bin/salvix-servidor [--registros 8000]
"""

import argparse
import http.client
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


def pedir(puerto, cuerpo, espera=600):
    conexion = http.client.HTTPConnection("127.0.0.1", puerto, timeout=espera)
    try:
        conexion.request("POST", "/salvix/peticion", json.dumps(cuerpo), {"Content-Type": "application/json"})
        respuesta = json.loads(conexion.getresponse().read())
    finally:
        conexion.close()
    if not respuesta.get("ok"):
        raise RuntimeError(respuesta)
    return respuesta


def registros(n):
    textos = []
    for i in range(n):
        fecha = "2024-05-%02d %02d:%02d:%02d" % (1 + i % 28, i // 3600 % 24, i // 60 % 60, i % 60)
        cabecera = "\t".join(["1006", fecha, "banco", "PC-1", "Edici%%C3%%B3n%%20%d" % i])
        textos.append(cabecera + "\r\n" + "\t".join(["1", fecha, "inicio"]) + "\r\n" + "\t".join(["1", fecha, "fin"]))
    return "".join(t + "\r\n\r\n" for t in textos)


def main():
    argumentos = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    argumentos.add_argument("--servidor", required=True, help="the salvix-servidor program")
    argumentos.add_argument("--registros", type=int, default=8000)
    opciones = argumentos.parse_args()
    carpeta = tempfile.mkdtemp(prefix="salvix-ccl-")
    repo = os.path.join(carpeta, "repo")
    for usuario in ("banco", "otro"):
        subprocess.run([opciones.servidor, "cuenta", "--repositorio", repo, "--usuario", usuario, "--cuota", "1000000"],
                       input=b"clave-" + usuario.encode() + b"\n", check=True)
    proceso = subprocess.Popen([opciones.servidor, "serve", "--repositorio", repo, "--escuchar", "127.0.0.1:0"],
                               stdout=subprocess.PIPE)
    try:
        puerto = int(proceso.stdout.readline())
        sesion = pedir(puerto, {"comando": "CON", "usuario": "banco", "clave": "clave-banco"})["sesion"]
        otra = pedir(puerto, {"comando": "CON", "usuario": "otro", "clave": "clave-otro"})["sesion"]
        datos = registros(opciones.registros)
        parametros = {"fecha_desde": "2024-05-01", "fecha_hasta": "2024-05-31", "log_mostrar_info": "1",
                      "log_mostrar_avisos": "1", "log_mostrar_errores": "1", "datoslog": datos}
        for vez in ("first upload", "same upload again"):
            esperas = []
            fin = threading.Event()

            def vigilar():
                while not fin.is_set():
                    inicio = time.monotonic()
                    pedir(puerto, {"comando": "CON", "sesion": otra})
                    esperas.append(time.monotonic() - inicio)
                    fin.wait(0.2)

            vigia = threading.Thread(target=vigilar)
            vigia.start()
            inicio = time.monotonic()
            lista = pedir(puerto, {"comando": "CCL", "sesion": sesion, "parametros": parametros})["campos"]["listacablog"]
            duracion = time.monotonic() - inicio
            fin.set()
            vigia.join()
            print("%-18s %6d records: %7.2f s, %d listed; other account's requests meanwhile: %d, slowest %.3f s"
                  % (vez, opciones.registros, duracion, lista.count("\r\n\r\n"), len(esperas), max(esperas)))
    finally:
        proceso.terminate()
        proceso.wait(30)
        shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
