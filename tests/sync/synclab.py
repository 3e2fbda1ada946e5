"""Syncthing instances on this machine, each a device with its own copy of a folder.

Every instance has its own home folder and ports, listens on the loopback
address only, and has global discovery, local discovery, relays, NAT traversal,
usage reports and upgrades switched off; the devices know each other by the IDs
that `syncthing generate` made and by their loopback addresses. The folder is
shared between all of them through their config files, written before the first
start. Nothing here waits on a guess: whether the devices have settled is asked
of their REST APIs, with a deadline.
"""

import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

FOLDER_ID = "zuzo"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SyncError(Exception):
    pass


class Device:
    def __init__(self, lab, index):
        self.lab = lab
        self.index = index
        self.name = "device%d" % index
        self.home = os.path.join(lab.root, self.name, "home")
        self.folder = os.path.join(lab.root, self.name, "folder")
        self.log = os.path.join(lab.root, self.name, "syncthing.log")
        self.gui_port = free_port()
        self.listen_port = free_port()
        self.apikey = secrets.token_hex(16)
        self.device_id = None
        self.process = None

    # The REST API: JSON in and out; None for an empty answer.
    def rest(self, method, path, body=None, query=None, timeout=30):
        url = "http://127.0.0.1:%d%s" % (self.gui_port, path)
        if query:
            url += "?" + urllib.parse.urlencode(query)
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(url, data=data, method=method)
        request.add_header("X-API-Key", self.apikey)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        with urllib.request.urlopen(request, timeout=timeout) as answer:
            text = answer.read()
        return json.loads(text) if text.strip() else None

    def status(self):
        return self.rest("GET", "/rest/db/status", query={"folder": FOLDER_ID})

    def scan(self):
        # The scan call returns once the scan has run.
        self.rest("POST", "/rest/db/scan", query={"folder": FOLDER_ID}, timeout=300)

    def completion(self, other):
        return self.rest("GET", "/rest/db/completion",
                         query={"folder": FOLDER_ID, "device": other.device_id})


class Lab:
    """count devices under root; folder_options are attributes and elements of
    the folder's config (fsWatcherDelayS, maxConflicts, ...)."""

    def __init__(self, root, count, folder_options=None, syncthing="syncthing"):
        self.root = root
        self.syncthing = syncthing
        self.folder_options = dict(folder_options or {})
        self.devices = [Device(self, i) for i in range(count)]

    def prepare(self, seed_folder=None):
        """Makes each device's home and folder (a copy of seed_folder)."""
        for device in self.devices:
            os.makedirs(device.home, exist_ok=True)
            if seed_folder:
                shutil.copytree(seed_folder, device.folder, symlinks=True)
            else:
                os.makedirs(device.folder)
            os.makedirs(os.path.join(device.folder, ".stfolder"), exist_ok=True)
            out = subprocess.run(
                [self.syncthing, "generate", "--home=" + device.home, "--no-default-folder",
                 "--skip-port-probing"], capture_output=True, text=True, check=True)
            for line in (out.stdout + out.stderr).splitlines():
                if "Device ID:" in line:
                    device.device_id = line.split("Device ID:")[1].strip()
            if not device.device_id:
                raise SyncError("no device ID from syncthing generate: " + out.stdout + out.stderr)
        for device in self.devices:
            self._write_config(device)

    def _write_config(self, device):
        path = os.path.join(device.home, "config.xml")
        tree = ET.parse(path)
        top = tree.getroot()
        gui = top.find("gui")
        gui.find("address").text = "127.0.0.1:%d" % device.gui_port
        gui.find("apikey").text = device.apikey
        options = top.find("options")
        settings = {
            "listenAddress": "tcp://127.0.0.1:%d" % device.listen_port,
            "globalAnnounceEnabled": "false",
            "localAnnounceEnabled": "false",
            "relaysEnabled": "false",
            "natEnabled": "false",
            "startBrowser": "false",
            "urAccepted": "-1",
            "autoUpgradeIntervalH": "0",
            "crashReportingEnabled": "false",
            "reconnectionIntervalS": "1",
            "setLowPriority": "false",
        }
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ET.SubElement(options, key)
            element.text = value
        # Our own device entry is there; the others are added by ID and address.
        for own in top.findall("device"):
            own.set("name", device.name)
        for other in self.devices:
            if other is device:
                continue
            entry = ET.SubElement(top, "device", {
                "id": other.device_id, "name": other.name, "compression": "metadata",
                "introducer": "false", "skipIntroductionRemovals": "false", "introducedBy": ""})
            # One of each pair dials the other (two dialling at once wait out a
            # handshake timeout); "dynamic" without discovery dials nobody.
            ET.SubElement(entry, "address").text = (
                "tcp://127.0.0.1:%d" % other.listen_port if other.index < device.index
                else "dynamic")
            ET.SubElement(entry, "paused").text = "false"
            ET.SubElement(entry, "autoAcceptFolders").text = "false"
        folder = ET.fromstring(ET.tostring(top.find("defaults").find("folder")))
        folder.set("id", FOLDER_ID)
        folder.set("label", "Flash cards")
        folder.set("path", device.folder)
        for child in folder.findall("device"):
            folder.remove(child)
        for member in self.devices:
            shared = ET.Element("device", {"id": member.device_id, "introducedBy": ""})
            ET.SubElement(shared, "encryptionPassword").text = ""
            folder.insert(0, shared)
        for key, value in self.folder_options.items():
            if key in folder.attrib:
                folder.set(key, str(value))
            else:
                element = folder.find(key)
                if element is None:
                    element = ET.SubElement(folder, key)
                element.text = str(value)
        # The folder stands before the defaults, as Syncthing writes it.
        position = list(top).index(top.find("gui"))
        top.insert(position, folder)
        tree.write(path)

    def start(self, deadline_s=60):
        for device in self.devices:
            log = open(device.log, "ab")
            env = dict(os.environ, STNORESTART="1", STNOUPGRADE="1", STNODEFAULTFOLDER="1")
            device.process = subprocess.Popen(
                [self.syncthing, "serve", "--home=" + device.home, "--no-browser", "--no-restart",
                 "--no-upgrade", "--logflags=3"],
                stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env)
            log.close()
        end = time.monotonic() + deadline_s
        for device in self.devices:
            self._until(end, lambda: self._answers(device), "%s to answer" % device.name)
        for device in self.devices:
            self._until(end, lambda: self._connected(device), "%s to connect" % device.name)

    def stop(self):
        for device in self.devices:
            if device.process and device.process.poll() is None:
                os.kill(device.process.pid, signal.SIGTERM)
        for device in self.devices:
            if device.process:
                try:
                    device.process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    os.kill(device.process.pid, signal.SIGKILL)
                    device.process.wait()
                device.process = None

    def _answers(self, device):
        if device.process.poll() is not None:
            raise SyncError("%s ended with %s; see %s" % (device.name, device.process.returncode,
                                                          device.log))
        try:
            device.rest("GET", "/rest/system/ping", timeout=2)
            return True
        except (urllib.error.URLError, ConnectionError, OSError):
            return False

    def _connected(self, device):
        connections = device.rest("GET", "/rest/system/connections")["connections"]
        return all(connections.get(other.device_id, {}).get("connected")
                   for other in self.devices if other is not device)

    @staticmethod
    def _until(end, check, what, interval_s=0.1):
        while True:
            if check():
                return
            if time.monotonic() > end:
                raise SyncError("gave up waiting for " + what)
            time.sleep(interval_s)

    def settle(self, deadline_s=120, until=None):
        """Scans every device (so that nothing on disk is unknown to it) and
        waits until every device is idle, needs nothing, sees every other one
        complete, and that holds over two rounds of scans with no change (and
        `until()` holds, when given). Returns the seconds it took."""
        start = time.monotonic()
        end = start + deadline_s
        last = None
        while True:
            for device in self.devices:
                device.scan()
            state = self._settled_state()
            if state is not None and until is not None and not until():
                state = None
            if state is not None and state == last:
                return time.monotonic() - start
            last = state
            if time.monotonic() > end:
                raise SyncError("the devices did not settle in %d s: %s" %
                                (deadline_s, self.describe()))
            if state is None:
                time.sleep(0.2)

    def _settled_state(self):
        sequences = []
        for device in self.devices:
            status = device.status()
            if status["state"] != "idle" or status["needTotalItems"] != 0 or \
                    status.get("pullErrors", 0) or status.get("receiveOnlyTotalItems", 0):
                return None
            for other in self.devices:
                if other is not device:
                    completion = device.completion(other)
                    if completion["completion"] < 100 or completion["needItems"]:
                        return None
            sequences.append((status["sequence"], status["globalFiles"], status["globalBytes"]))
        return tuple(sequences)

    def describe(self):
        parts = []
        for device in self.devices:
            try:
                status = device.status()
                parts.append("%s %s need %d" % (device.name, status["state"],
                                                status["needTotalItems"]))
            except Exception as error:  # a report only
                parts.append("%s %s" % (device.name, error))
        return "; ".join(parts)

    def errors(self, device):
        answer = device.rest("GET", "/rest/folder/errors", query={"folder": FOLDER_ID})
        return answer.get("errors") or []
