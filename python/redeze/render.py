"""What redeze.Env, redeze.VectorEnv and redeze.RaceEnv draw and keep of their episodes:
render_mode="rgb_array" (a top view drawn in C++ without any graphics
device), render_mode="human" (the simulator's window, fed frame by frame),
and record=True with save_replay(path) (the episode as a replay file for
redeze --replay). Nothing here runs in a step when render_mode is None: the
human mode's showing replaces the environment's step and reset methods on
the instance that asks for it, and the frames are kept in C++."""

import numbers
import os

from redeze import _redeze, files

RENDER_MODES = ("human", "rgb_array")


def check_mode(value):
    """None, "human" or "rgb_array"; ValueError for anything else."""
    if value is not None and value not in RENDER_MODES:
        raise ValueError(f"render_mode must be None, 'human' or 'rgb_array', not {value!r}")
    return value


def check_record(value):
    if not isinstance(value, bool):
        raise ValueError(f"record must be True or False, not {value!r}")
    return value


class Rendering:
    """A mixin of the environments. The class sets archive and frame_ms and
    defines _render_cars() (the cars whose frames are kept and drawn) and
    calls _start_rendering() once its cars exist and _stop_rendering() in
    close()."""

    render_mode = None
    _record = False
    _render_car_index = 0
    # (width, height) of the rgb_array pictures, pixels; set it to draw others.
    render_size = (480, 480)

    def _start_rendering(self, render_mode, record):
        self.render_mode = render_mode
        self._record = record
        self._picture = None
        self._picture_size = None
        self._window = None
        self._keep()
        if render_mode == "human":
            # Shown at each step and reset: Gymnasium's human mode renders
            # by itself. Only this instance pays for it.
            self.step = self._step_shown
            self.reset = self._reset_shown

    def _keep(self):
        """Keeps the frames of the cars that are recorded or drawn."""
        for index, car in enumerate(self._render_cars()):
            _redeze.keep_frames(car, self._record or (self.render_mode is not None and index == self._drawn_index()))

    def _drawn_index(self):
        return self._render_car_index

    @property
    def render_car(self):
        """The car render() draws and the human mode shows (0: the first);
        setting it starts that car's driven line there."""
        return self._render_car_index

    @render_car.setter
    def render_car(self, car):
        count = len(self._render_cars())
        if isinstance(car, bool) or not isinstance(car, numbers.Integral) or not 0 <= car < count:
            raise ValueError(f"render_car must be a car from 0 to {count - 1}, not {car!r}")
        self._render_car_index = int(car)
        self._picture = None
        self._keep()

    def _drawn_car(self):
        return self._render_cars()[self._drawn_index()]

    def _other_cars(self):
        """A race's other cars, drawn beside the one followed."""
        return []

    def _stop_rendering(self):
        self._window = None
        self._picture = None

    # --- Gymnasium's render ----------------------------------------------------

    def render(self):
        """render_mode="rgb_array": the top view of the car now, an (H, W, 3)
        uint8 array (H, W from render_size): the track's walls, centre line and
        arch, the car with its four beams (each as long as its reading, paler
        without an echo) and its driven line since the episode began.
        render_mode="human": the window shows the car now (it does so at every
        step by itself) and None is returned. render_mode=None: None."""
        if self.render_mode is None:
            return None
        car = self._drawn_car()
        if self.render_mode == "human":
            self._show(car)
            return None
        size = tuple(self.render_size)
        if self._picture is None or self._picture_size != size:
            width, height = size
            if not (isinstance(width, int) and isinstance(height, int) and 1 <= width <= 8192 and 1 <= height <= 8192):
                raise ValueError(f"render_size must be (width, height) in pixels from 1 to 8192, not {size!r}")
            self._picture = _redeze.TopPicture(car, width, height)
            self._picture_size = size
        return self._picture.draw(car, self._other_cars())

    def _show(self, car):
        if self._window is None:
            # A generated track's archive, made in memory, when the episode is on one.
            self._window = _redeze.LiveWindow(getattr(self, "_shown_archive", None) or self.archive, self.frame_ms)
        self._window.show(car, self._other_cars())

    def _step_shown(self, action):
        result = type(self).step(self, action)
        self._show(self._drawn_car())
        return result

    def _reset_shown(self, **kwargs):
        result = type(self).reset(self, **kwargs)
        self._show(self._drawn_car())
        return result

    # --- replays ---------------------------------------------------------------

    def _save_replay(self, path, car):
        """Writes car's episode so far as a replay file at path, whole or not at all
        (redeze.files: beside it, then renamed; a device or a FIFO is refused)."""
        try:
            path = os.fspath(path)
        except TypeError:
            raise ValueError(f"path must be a file path, not {path!r}") from None
        files.write_whole([("path", path, _redeze.replay_bytes(car))], "replay")
