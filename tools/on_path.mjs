// onPath(NAME): the path of the program NAME as the shell finds it, in the
// first folder of the PATH that holds an executable file of that name, or
// null where none does.
import {accessSync, constants, statSync} from 'node:fs';
import {delimiter, join} from 'node:path';

export function onPath(name) {
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    if (!folder) continue;
    const path = join(folder, name);
    try {
      accessSync(path, constants.X_OK);
      if (statSync(path).isFile()) return path;
    } catch {
      // Not here: the next folder.
    }
  }
  return null;
}
