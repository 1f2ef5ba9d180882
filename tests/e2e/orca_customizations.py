"""Orca's customisation hook, copied by screen_reader.py into the user preferences
folder of the Orca it starts as orca-customizations.py. Orca runs it while it reads its
settings: it puts a speech server of its own in place of speech-dispatcher, which writes
every utterance Orca hands to speech as one line to the file that
KAKOMON_SPEECH_LOG names, and turns off what would only add noise (key echo, braille,
sounds, progress beeps)."""

import os
import sys
import types

from orca import settings, speechserver

LOG = os.environ["KAKOMON_SPEECH_LOG"]


class SpeechServer(speechserver.SpeechServer):
    _only = None

    @staticmethod
    def getFactoryName():
        return "text file"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._only is None:
            SpeechServer._only = SpeechServer()
        return SpeechServer._only

    @staticmethod
    def shutdownActiveServers():
        pass

    def __init__(self):
        super().__init__()
        self._out = open(LOG, "a", encoding="utf-8", buffering=1)

    def _write(self, text):
        text = " ".join(str(text).split())
        if text:
            self._out.write(text + "\n")
            self._out.flush()

    def getInfo(self):
        return ["text file", "text-file"]

    def getVoiceFamilies(self):
        return []

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            self._write(text)

    def speakCharacter(self, character, acss=None):
        self._write(character)

    def speakKeyEvent(self, event, acss=None):
        pass

    def sayAll(self, utteranceIterator, progressCallback):
        for context, _acss in utteranceIterator:
            self._write(context.utterance)
            progressCallback(context, speechserver.SayAllContext.COMPLETED)

    def stop(self):
        pass

    def shutdown(self):
        pass

    def reset(self, text=None, acss=None):
        pass

    # The names of later versions (Orca 48: get_speech_server, speak_character, say_all, ...).
    get_factory_name = getFactoryName
    get_speech_servers = getSpeechServers
    get_speech_server = getSpeechServer
    shutdown_active_servers = shutdownActiveServers
    get_info = getInfo
    get_voice_families = getVoiceFamilies
    speak_character = speakCharacter
    speak_key_event = speakKeyEvent
    say_all = sayAll


# Orca imports its speech server factory as orca.<name>.
_factory = types.ModuleType("orca.text_file_speech")
_factory.SpeechServer = SpeechServer
sys.modules[_factory.__name__] = _factory

for name, value in {
    "speechServerFactory": "text_file_speech",
    "speechFactoryModules": ["text_file_speech"],
    "speechServerInfo": None,
    "enableSpeech": True,
    "enableKeyEcho": False,
    "enableEchoByCharacter": False,
    "enableEchoByWord": False,
    "enableBraille": False,
    "enableBrailleMonitor": False,
    "enableSound": False,
    "enableProgressBarUpdates": False,
    "enableMouseReview": False,
    "presentToolTips": False,
}.items():
    setattr(settings, name, value)
