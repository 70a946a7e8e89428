# Type stubs of ravix.dask, the Python code carried inside the extension.
import os
from typing import Sequence, Union

import dask.array
import numpy.typing

def apply(array: dask.array.Array | numpy.typing.ArrayLike,
          steps: Union[str, bytes, os.PathLike[str], os.PathLike[bytes], Sequence[Union[int, str]]]) -> dask.array.Array: ...
def load(path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]], rows: int | None = None) -> dask.array.Array: ...
