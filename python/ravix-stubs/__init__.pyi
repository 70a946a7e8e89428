# Type stubs of the extension module `ravix`, installed beside it as the
# package ravix-stubs; the test python_docstrings holds them to the module.
import os
from typing import NamedTuple, Sequence, Union

import numpy
import numpy.typing

from . import dask as dask

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Picture = numpy.typing.NDArray[numpy.uint8]
_FilterRef = Union[int, str]
_Region = tuple[int, int, int, int]

__version__: str
MIN_SIDE: int
MAX_SIDE: int
MAX_PIXELS: int

class Filter(NamedTuple):
    index: int
    name: str
    category: str | None
    tree_text: str | None
    summary: str
    description: str

class PictureSize(NamedTuple):
    height: int
    width: int
    by_rows: bool

def filters() -> list[Filter]: ...
def apply(array: numpy.typing.ArrayLike, filter: _FilterRef, times: int = 1,
          out: _Picture | None = None, region: _Region | None = None) -> _Picture: ...
def run_script(array: numpy.typing.ArrayLike, script: _Path | Sequence[_FilterRef],
               out: _Picture | None = None, region: _Region | None = None) -> _Picture: ...
def read_script(path: _Path) -> list[int]: ...
def histogram(array: numpy.typing.ArrayLike, region: _Region | None = None) -> numpy.typing.NDArray[numpy.int64]: ...
def statistics(array: numpy.typing.ArrayLike) -> dict[str, int | float]: ...
def profile(array: numpy.typing.ArrayLike, p1: tuple[int, int], p2: tuple[int, int]) -> list[tuple[int, int, int]]: ...
def load(path: _Path) -> _Picture: ...
def save(array: numpy.typing.ArrayLike, path: _Path) -> None: ...
def picture_size(path: _Path) -> PictureSize: ...
def read_rows(path: _Path, first: int, count: int) -> _Picture: ...
def output_name(name: _Path) -> str: ...
